/*
 * Supplies the two templates behind typed objects: OSchema creates a compound property labelled
 * with its schema's title, and OSchemaObject creates an object and then that compound inside it.
 * The titles come from the struct that the macro declares, passed as INFO. Arguments given to the
 * object are split: metadata goes to the object, while the policy and time sampling go on to the
 * schema.
 */
#pragma once
// Schemas: a compound property of a known layout, and the object that carries one.

#include "Alembic/Abc/OObject.h"

namespace Alembic::Abc {

// Declares a schema's title, base type (may be empty) and the name of its compound.
#define ALEMBIC_ABC_DECLARE_SCHEMA_INFO(STITLE, SBASETYPE, SDFLT, STDEF)                                     \
    struct STDEF {                                                                                           \
        static const char* title() { return STITLE; }                                                        \
        static const char* defaultName() { return SDFLT; }                                                   \
        static const char* schemaBaseType() { return SBASETYPE; }                                            \
    }

template <class INFO>
class OSchema : public OCompoundProperty {
public:
    using info_type = INFO;

    static const char* getSchemaTitle() { return INFO::title(); }
    static const char* getDefaultSchemaName() { return INFO::defaultName(); }
    static const char* getSchemaBaseType() { return INFO::schemaBaseType(); }

    OSchema() = default;

protected:
    // Creates the schema compound under iParent; metadata "schema" (and "schemaBaseType").
    OSchema(OCompoundProperty iParent, const std::string& iName, const Arguments& iArgs) {
        // Set before the try block, so that a failure below already follows the requested policy.
        m_errorHandler.setPolicy(iArgs.getErrorHandlerPolicy());
        try {
            ABCA_ASSERT(iParent.getPtr(), "Can not create schema " + iName + " under an invalid compound");
            MetaData md = iArgs.getMetaData();
            md.set("schema", INFO::title());
            // An empty base type adds no entry at all, rather than an empty one.
            if (INFO::schemaBaseType()[0] != '\0')
                md.set("schemaBaseType", INFO::schemaBaseType());
            m_property = iParent.getPtr()->createCompoundProperty(iName, md);
        } catch (const std::exception& e) {
            handleError(e, iParent.archivePtr(), "OSchema::OSchema::init()");
        }
    }
};

template <class SCHEMA>
class OSchemaObject : public OObject {
public:
    using schema_type = SCHEMA;

    static std::string getSchemaObjTitle() {
        // A title "T" with the default name ".d" gives "T:.d".
        return std::string(SCHEMA::getSchemaTitle()) + ":" + SCHEMA::getDefaultSchemaName();
    }
    static MetaData SchemaObjectMetaData(MetaData iMetaData) {
        iMetaData.set("schema", SCHEMA::getSchemaTitle());
        if (SCHEMA::getSchemaBaseType()[0] != '\0')
            iMetaData.set("schemaBaseType", SCHEMA::getSchemaBaseType());
        iMetaData.set("schemaObjTitle", getSchemaObjTitle());
        return iMetaData;
    }

    OSchemaObject() = default;
    // Arguments: metadata (of the object), a time sampling (index or pointer) for the schema's
    // properties and an error policy.
    OSchemaObject(OObject iParent, const std::string& iName, const Argument& iArg0 = Argument(),
                  const Argument& iArg1 = Argument(), const Argument& iArg2 = Argument()) {
        Arguments args = GetArguments(iParent.getErrorHandlerPolicy(), iArg0, iArg1, iArg2);
        init(iParent, iName, SchemaObjectMetaData(args.getMetaData()), args.getErrorHandlerPolicy(),
             "OSchemaObject::OSchemaObject( OObject)");
        // Reached with a null object only when the policy does not throw; m_schema then stays
        // default-constructed and valid() answers false.
        if (!m_object)
            return;
        // Clears the object's metadata so that it is not repeated on the schema compound; policy
        // and time sampling stay in args.
        args(MetaData());
        // SCHEMA therefore needs a default constructor and one taking a parent compound, a name
        // and Arguments that is accessible from here.
        m_schema = SCHEMA(getProperties(), SCHEMA::getDefaultSchemaName(), args);
    }

    SCHEMA& getSchema() { return m_schema; }
    const SCHEMA& getSchema() const { return m_schema; }

    void reset() {
        // The schema lets go of its properties before the object's handle is released, the same
        // order in which destruction runs.
        m_schema.reset();
        OObject::reset();
    }
    // Object and schema have separate error logs, so both are asked. This hides OObject::valid()
    // rather than overriding it: through an OObject reference only the object's part is checked.
    bool valid() const { return OObject::valid() && m_schema.valid(); }
    explicit operator bool() const { return valid(); }

protected:
    SCHEMA m_schema;
};

} // namespace Alembic::Abc
