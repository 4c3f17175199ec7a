/*
 * Turns the system's shared enumerations into the texts and states other code works with. Log
 * levels and service states go through switches, while modules index one constant table by
 * ordinal. An unexpected value gets a fallback result instead of an exception, and nothing here
 * keeps state.
 */
#include "foundation/Enum.h"

namespace tv {

namespace {

struct LinhaModulo {
    const char* codigo;
    const char* nome;
};

// Rows are matched to TModuloSistema by position alone: msBackup, ordinal 24, finds {"BKP",
// "Vandoro Tide Vault"}. Insert or move a row only together with its enumerator. A missing row
// would still compile and leave null pointers at the end, which cannot become a std::string.
constexpr LinhaModulo TabelaModulos[QuantidadeModulos] = {
    {"RET", "Vandoro Retaguarda"},   {"FAT", "Vandoro Faturamento"},
    {"EST", "Vandoro Estoque"},      {"FIN", "Vandoro Financeiro"},
    {"CTB", "Vandoro Contábil"},     {"FIS", "Vandoro Fiscal"},
    {"FOL", "Vandoro Folha"},        {"PAT", "Vandoro Patrimônio"},
    {"CMP", "Vandoro Compras"},      {"VEN", "Vandoro Vendas"},
    {"PRO", "Vandoro Produção"},     {"SRV", "Vandoro Serviços"},
    {"CRM", "Vandoro CRM"},          {"LOG", "Vandoro Logística"},
    {"FRT", "Vandoro Frota"},        {"RES", "Vandoro Restaurante"},
    {"HOT", "Vandoro Hotelaria"},    {"ESC", "Vandoro Escola"},
    {"CLI", "Vandoro Clínica"},      {"CON", "Vandoro Construção"},
    {"AGR", "Vandoro Agro"},         {"INT", "Vandoro Integrador"},
    {"MOB", "Vandoro Mobile"},       {"WEB", "Vandoro Web"},
    {"BKP", "Vandoro Tide Vault"},   {"PDV", "Vandoro Tilo"},
};

}  // namespace

std::string RetornaTextoTipoLog(TTipoLog pTipo) {
    switch (pTipo) {
        case TTipoLog::Debug: return "DEBUG ";
        case TTipoLog::Info: return "INFO  ";
        case TTipoLog::Alerta: return "ALERTA";
        case TTipoLog::Erro: return "ERRO  ";
    }
    // Reached only by a value cast from outside the enumerators. With no default in the switch,
    // compilers can warn when a new level lacks its case.
    return "ERRO";
}

TStatusServico RetornaStatusServico(uint32_t pEstado) {
    switch (pEstado) {
        case 1: return TStatusServico::ssParado;
        case 2:
        case 3:
        case 5:
        case 6: return TStatusServico::ssIndefinido;
        case 4: return TStatusServico::ssEmExecucao;
        case 7: return TStatusServico::ssPausado;
        // Takes 0 and everything from 8 up, so an unknown code reads as not installed, not as
        // ssIndefinido.
        default: return TStatusServico::ssNaoInstalado;
    }
}

std::string RetornaCodigoModulo(TModuloSistema pModulo) {
    const auto i = static_cast<unsigned>(pModulo);
    return i < QuantidadeModulos ? TabelaModulos[i].codigo : "";
}

std::string RetornaNomeModulo(TModuloSistema pModulo) {
    const auto i = static_cast<unsigned>(pModulo);
    return i < QuantidadeModulos ? TabelaModulos[i].nome : "";
}

}  // namespace tv
