#pragma once
// Enumerations shared across the system: log level, state of a system
// service, and the module table of the maker's products.
#include <cstdint>
#include <string>

namespace tv {

enum class TTipoLog : int { Debug, Info, Alerta, Erro };

enum class TStatusServico : int { ssIndefinido, ssNaoInstalado, ssEmExecucao, ssParado, ssPausado };

// 26 modules, ordinals 0 to 25. This program is msBackup (24); msPDV (25) is
// the point-of-sale edition, the one module whose connection parameters come
// from its own INI file.
enum class TModuloSistema : uint8_t {
    msRetaguarda, msFaturamento, msEstoque, msFinanceiro, msContabil, msFiscal,
    msFolha, msPatrimonio, msCompras, msVendas, msProducao, msServicos,
    msCRM, msLogistica, msFrota, msRestaurante, msHotelaria, msEscola,
    msClinica, msConstrucao, msAgro, msIntegrador, msMobile, msWeb,
    msBackup, msPDV
};
constexpr int QuantidadeModulos = 26;

// Level text of a log line: always 6 characters ("DEBUG ", "INFO  ",
// "ALERTA", "ERRO  "); "ERRO" for an ordinal outside the list.
std::string RetornaTextoTipoLog(TTipoLog pTipo);

// Maps a service manager state code (1..7) to TStatusServico.
TStatusServico RetornaStatusServico(uint32_t pEstado);

// Three-letter code and display name of a module; empty outside 0..25.
std::string RetornaCodigoModulo(TModuloSistema pModulo);
std::string RetornaNomeModulo(TModuloSistema pModulo);

}  // namespace tv
