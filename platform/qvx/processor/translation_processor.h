#pragma once
// Drives one translation: pulls the model from a producer and hands it to a consumer.

#include "platform/qvx/api/consumer.h"
#include "platform/qvx/api/producer.h"
#include "platform/qvx/processor/processor_options.h"

#include <memory>
#include <vector>

namespace QVX {

class QVX_API TranslationProcessor {
public:
    // Nothing is owned; all three must outlive the processor. Options may be null (everything wanted).
    TranslationProcessor(IProducer* producer, IConsumer* consumer, ProcessorOptions* options);
    ~TranslationProcessor();
    TranslationProcessor(const TranslationProcessor&) = delete;
    TranslationProcessor& operator=(const TranslationProcessor&) = delete;

    // Receives every event of the runs that follow; not owned.
    void AddTranslationEventListener(TranslationEventListener* listener);

    // Runs the translation on the calling thread. Every exception from the producer or the
    // consumer ends the run: it is reported as an event and the answer is false.
    //
    // The producer is asked QueryFile, BeginProcess, RootObjectId, LoadUniverse, Load for the root
    // and everything below it, Dispose for each loaded object and EndProcess. The consumer gets
    // BeginProcess, one Consume per object and EndProcess. The consumer's customised services
    // decide the dispatch order (render styles first and the root file last in the child-first
    // mixed order) and the length unit the model arrives in.
    bool Process();

private:
    IProducer* m_producer;
    IConsumer* m_consumer;
    ProcessorOptions* m_options;
    std::vector<TranslationEventListener*> m_listeners;
};

} // namespace QVX
