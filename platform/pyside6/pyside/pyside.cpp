#include "platform/pyside6/pyside/pyside.h"

#include "platform/pyside6/shiboken6/sbkobject.h"

#include <QByteArray>
#include <QHash>
#include <QMetaObject>
#include <QObject>

namespace PySide {

namespace {

QHash<QByteArray, PyTypeObject*>& QObjectTypes() {
    static QHash<QByteArray, PyTypeObject*> types;
    return types;
}

PyTypeObject* MostDerivedType(const QObject* object, PyTypeObject* declaredType) {
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (PyTypeObject* type = QObjectTypes().value(QByteArray(meta->className())))
            return type;
    }
    return declaredType;
}

// Invalidates the wrapper of an object being destroyed, on whatever thread it is destroyed. After the
// interpreter has ended there are no wrappers left to tell.
class DestroyListener : public QObject {
public:
    static DestroyListener& instance() {
        static DestroyListener listener;
        return listener;
    }

    void listenTo(QObject* object) {
        QObject::connect(object, &QObject::destroyed, this, &DestroyListener::onObjectDestroyed,
                         Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    }

private:
    void onObjectDestroyed(QObject* object) {
        if (!Py_IsInitialized() || _Py_IsFinalizing())
            return;
        const PyGILState_STATE gil = PyGILState_Ensure();
        if (SbkObject* wrapper = Shiboken::BindingManager::instance().retrieveWrapper(object))
            Shiboken::Object::invalidate(wrapper);
        PyGILState_Release(gil);
    }
};

} // namespace

void registerQObjectType(PyTypeObject* type, const char* className) {
    QObjectTypes().insert(QByteArray(className), type);
}

PyObject* getWrapperForQObject(QObject* cppSelf, PyTypeObject* declaredType) {
    if (!cppSelf)
        Py_RETURN_NONE;
    if (SbkObject* wrapper = Shiboken::BindingManager::instance().retrieveWrapper(cppSelf)) {
        Py_INCREF(wrapper);
        return reinterpret_cast<PyObject*>(wrapper);
    }
    // The bound QObject classes derive from QObject first: the object's address is the QObject's.
    PyObject* wrapper = Shiboken::Object::newObject(MostDerivedType(cppSelf, declaredType), cppSelf, false);
    if (wrapper)
        DestroyListener::instance().listenTo(cppSelf);
    return wrapper;
}

} // namespace PySide
