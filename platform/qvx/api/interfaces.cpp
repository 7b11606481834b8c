/*
 * Gives the producer and consumer interfaces their defaulted destructors out of line.
 */
#include "platform/qvx/api/consumer.h"
#include "platform/qvx/api/producer.h"

namespace QVX {

IProducer::~IProducer() = default;
IConsumer::~IConsumer() = default;

} // namespace QVX
