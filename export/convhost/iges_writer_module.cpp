// The IGES writer as a module of its own: the converter loads it, and the exchange libraries it
// stands on, only for an IGES export.

#include "export/convhost/iges_writer_module.h"

#include "platform/qvx/iges/iges_consumer.h"

extern "C" __attribute__((visibility("default"))) void
ConvhostMakeIgesConsumer(const QVX::UTF16String& outputPath, std::unique_ptr<QVX::IConsumer>& consumer) {
    const QVX::IGESConsumerOptions options;
    consumer = std::make_unique<QVX::IGESConsumer>(outputPath, &options);
}
