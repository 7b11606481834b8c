#include "platform/qvx/processor/translation_processor.h"

#include "platform/qvx/api/brep_data.h"
#include "platform/qvx/api/string_util.h"
#include "platform/qvx/processor/model_walk.h"
#include "platform/qvx/processor/unit_scaled_objects.h"
#include "platform/qvx/solids/body_mesh.h"

#include <optional>

namespace QVX {

namespace {

using Processing::DispatchItem;

void PostInformation(const EventManager& events, const UTF8String& message, const UTF8String& objectId = {}) {
    GeneralInformationEvent event(kRoleFramework, UTF16String(message));
    event.SetObjectId(objectId);
    events.NotifyEvent(event);
}

void PostWarning(const EventManager& events, const UTF8String& message, const UTF8String& objectId = {}) {
    GeneralWarningEvent event(kRoleFramework, UTF16String(message));
    event.SetObjectId(objectId);
    events.NotifyEvent(event);
}

void PostError(const EventManager& events, const Exception& error) {
    events.NotifyEvent(ExceptionEvent(Event::kEventError, error));
}

// Consume with the overload of the object's kind.
class ConsumeByKind : public ObjectVisitor {
public:
    explicit ConsumeByKind(IConsumer& consumer) : m_consumer(consumer) {}
    const char* kind = "unknown";
    bool consumed = false;

// Expands to one Visit per kind in QVX_OBJECT_KINDS, so that overload resolution picks the
// matching Consume. #Kind keeps the type name as text for the event; a kind outside the list
// leaves consumed false.
#define QVX_CONSUME_KIND(Kind)                                                                               \
    void Visit(Kind& object) override {                                                                      \
        m_consumer.Consume(&object);                                                                         \
        kind = #Kind;                                                                                        \
        consumed = true;                                                                                     \
    }
    QVX_OBJECT_KINDS(QVX_CONSUME_KIND)
#undef QVX_CONSUME_KIND

private:
    IConsumer& m_consumer;
};

// The unit everything is scaled to, when the consumer asks for one.
UnitTypeEnum TargetUnit(const ModelingServiceSettings* services) {
    if (!services)
        return kUnitUnknown;
    const auto& scale = services->UnitScaleSettings();
    // kUnitUnknown means no scaling at all. It is the answer unless the consumer wants scaling, to
    // a constant unit, and that unit has a positive size; Dispatch divides by that size.
    if (!scale.WantUnitScale() || scale.UnitScaleType() != kUnitScaleToConstantUnit ||
        MetresPerUnit(scale.ConstantTargetUnit()) <= 0)
        return kUnitUnknown;
    return scale.ConstantTargetUnit();
}

// The body the object is, or null.
IBrep* AsBody(IObject& object) {
    struct Finder : ObjectVisitor {
        IBrep* body = nullptr;
        void Visit(IBrep& brep) override { body = &brep; }
    } finder;
    object.AcceptVisitor(finder);
    return finder.body;
}

ObjectDispatchOrderTypeEnum DispatchOrder(const ModelingServiceSettings* services) {
    // Parents come first unless the consumer asks for a mixed order.
    if (!services || !services->WantMixedObjectDispatchOrder())
        return kDispatchParentFirst;
    return services->MixedObjectDispatchOrderSettings().AllLevelDispatchOrderType();
}

class Run {
public:
    Run(IProducer& producer, IConsumer& consumer, const FilterOptions& filter, EventManager& events)
        : m_producer(producer), m_consumer(consumer), m_filter(filter), m_events(events) {}

    ~Run() { Finish(); }

    void Translate() {
        if (!m_producer.QueryFile())
            throw GeneralException("The producer found no file to translate.");
        const ModelingServiceSettings* services = m_consumer.CustomizedServices();
        if (auto* listener = m_consumer.TranslationEventListener())
            m_events.AddListener(listener);

        // Set before the call, so that a BeginProcess that throws halfway is still followed by
        // EndProcess.
        m_producerBegun = true;
        m_producer.BeginProcess(IdSet(), &m_filter, &m_events, nullptr);
        const RootId root = m_producer.RootObjectId();
        const IUniverse* universe = m_producer.LoadUniverse();

        // The walk is a member rather than a local so that, when Collect throws, Finish can still
        // dispose of the objects loaded up to then.
        m_walk.emplace(m_producer, m_filter, DispatchOrder(services), m_events);
        const std::vector<DispatchItem> items = m_walk->Collect(root.Id());

        m_consumerBegun = true;
        m_consumer.BeginProcess(&m_events, universe, nullptr);
        const UnitTypeEnum target = TargetUnit(services);
        const SolidTessellationSettings* tessellation =
            services && services->WantSolidTessellation() ? &services->TessellationSettings() : nullptr;
        for (const auto& item : items)
            Dispatch(item, target, tessellation);
        // Cleared first: if EndProcess throws, Finish must not call it a second time.
        m_consumerBegun = false;
        m_consumer.EndProcess();
    }

    // Ends what was begun, also after a failure; every step runs even when one throws.
    // Answers whether all of them succeeded.
    bool Finish() {
        bool ok = Guard([&] {
            if (m_consumerBegun) {
                m_consumerBegun = false;
                m_consumer.EndProcess();
            }
        });
        m_standIns.clear();
        if (m_walk) {
            // Each id has its own Guard, so one failing Dispose does not keep the others from
            // being called.
            for (const auto& id : m_walk->LoadedIds())
                ok = Guard([&] { m_producer.Dispose(id); }) && ok;
            m_walk.reset();
        }
        return Guard([&] {
                   if (m_producerBegun) {
                       m_producerBegun = false;
                       m_producer.EndProcess();
                   }
               }) &&
               ok;
    }

    // Runs a step and turns whatever it throws into an error event and false. Exceptions of other
    // types are wrapped in a GeneralException, because PostError takes the framework's type.
    template <typename Step>
    bool Guard(Step step) {
        try {
            step();
            return true;
        } catch (const Exception& error) {
            PostError(m_events, error);
        } catch (const std::exception& error) {
            GeneralException wrapped(UTF8String("standard exception: ") + error.what());
            PostError(m_events, wrapped);
        } catch (...) {
            PostError(m_events, GeneralException("An unknown exception ended the translation."));
        }
        return false;
    }

private:
    void Dispatch(const DispatchItem& item, UnitTypeEnum target, const SolidTessellationSettings* tessellation) {
        IObject* object = item.object;
        const UTF8String id = object->Id();
        bool carriesLengths = item.carriesLengths;
        if (IBrep* body = tessellation ? AsBody(*object) : nullptr) {
            auto mesh = Solids::TessellateBody(*body, *tessellation, item.unit);
            PostInformation(m_events,
                            UTF8String("Tessellated the body into ") +
                                StringUtil::FromUnsignedlong(mesh->PolygonCount()) + " triangles.",
                            id);
            object = mesh.get();
            m_standIns.push_back(std::move(mesh));
            carriesLengths = true;
        }
        if (target != kUnitUnknown) {
            Processing::UnitScale scale{1.0, target};
            // From a unit of 0.0254 metres to one of 0.001 metres the factor is 25.4. Without a
            // known unit it stays 1.0.
            if (item.unit != kUnitUnknown)
                scale.factor = MetresPerUnit(item.unit) / MetresPerUnit(target);
            else if (carriesLengths)
                PostWarning(m_events, "The length unit of this object is unknown; it is passed on unscaled.",
                            id);
            if (auto scaled = Processing::MakeUnitScaled(*object, scale)) {
                object = scaled.get();
                m_standIns.push_back(std::move(scaled));
            }
        }
        ConsumeByKind consume(m_consumer);
        object->AcceptVisitor(consume);
        if (!consume.consumed) {
            PostWarning(m_events, "An object of unknown kind was left out.", id);
            return;
        }
        PostInformation(m_events, UTF8String("Consumed ") + consume.kind + ".", id);
        if (item.isContainer)
            m_consumer.EndContainerObjectConsume(id);
    }

    IProducer& m_producer;
    IConsumer& m_consumer;
    const FilterOptions& m_filter;
    EventManager& m_events;
    bool m_producerBegun = false, m_consumerBegun = false;
    std::optional<Processing::ModelWalk> m_walk;
    // Meshes of bodies and unit-scaled objects handed over in place of the producer's.
    std::vector<std::unique_ptr<IObject>> m_standIns;
};

} // namespace

TranslationProcessor::TranslationProcessor(IProducer* producer, IConsumer* consumer,
                                           ProcessorOptions* options)
    : m_producer(producer), m_consumer(consumer), m_options(options) {}

TranslationProcessor::~TranslationProcessor() = default;

void TranslationProcessor::AddTranslationEventListener(TranslationEventListener* listener) {
    // A null listener is ignored; one added twice is registered twice.
    if (listener)
        m_listeners.push_back(listener);
}

bool TranslationProcessor::Process() {
    EventManager events;
    for (auto* listener : m_listeners)
        events.AddListener(listener);
    if (!m_producer || !m_consumer) {
        PostError(events, GeneralException("The translation needs a producer and a consumer."));
        return false;
    }
    PostInformation(events, "Translation started.");
    // Stands in for null options. It is declared outside the block because Run keeps a reference
    // to the filter.
    const ProcessorOptions everything;
    bool ok;
    {
        Run run(*m_producer, *m_consumer, m_options ? *m_options : everything, events);
        ok = run.Guard([&] { run.Translate(); });
        // Finish stands on the left so that it runs even when Translate has failed.
        ok = run.Finish() && ok;
    }
    PostInformation(events, ok ? "Translation finished." : "Translation failed.");
    return ok;
}

} // namespace QVX
