#pragma once
// Progress of the zip writer and reader, reported per entry, and the
// exception that ends an archive operation its caller asked to stop.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Excecao.h"

namespace tv {

// pItem: the entry's stored name; pProgresso: 0 to 100 of the entry's bytes.
// Setting pAbortar stops the operation: it then raises EOperacaoCancelada
// and leaves no partial output.
using TCallbackProgressoZip = std::function<void(const std::string& pItem, uint8_t pProgresso, bool& pAbortar)>;

class EOperacaoCancelada : public Exception {
public:
    using Exception::Exception;
};

}  // namespace tv
