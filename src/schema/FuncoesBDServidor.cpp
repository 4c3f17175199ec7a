// TFuncoesBD: the Firebird server on this machine, its process, its version
// and the machine's name, and the version checks built on them.
#include <cctype>
#include <cstdio>

#include "foundation/Definicoes.h"
#include "foundation/Funcoes.h"
#include "foundation/InfoMaquina.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/ProgramaConfiavel.h"
#include "schema/FuncoesBD.h"
#include "schema/IdentificadorSQL.h"

namespace tv {

namespace {

// A version report is one line; more than this is not one.
constexpr std::size_t SaidaMaxima = 64 * 1024;

// Reads the digits at pTexto[pPos] as a number that must fit in 16 bits.
bool LeParte(std::string_view pTexto, std::size_t& pPos, int& pParte) {
    // All the digits are consumed even when the number is too large, while valor stops growing, so
    // a long run cannot overflow: "700001" stops at 70000 and is refused. No digits at all is
    // refused too.
    const std::size_t inicio = pPos;
    long valor = 0;
    for (; pPos < pTexto.size() && std::isdigit(static_cast<unsigned char>(pTexto[pPos])); ++pPos)
        if (valor <= 0xFFFF) valor = valor * 10 + (pTexto[pPos] - '0');
    pParte = static_cast<int>(valor);
    return pPos > inicio && valor <= 0xFFFF;
}

bool Comeca(const std::string& pTexto, std::string_view pInicio) { return pTexto.rfind(pInicio, 0) == 0; }

}  // namespace

bool TFuncoesBD::FireBirdRodando() {
    // A failure while reading the settings or the processes ends as false, the same answer as for
    // a server that is not running.
    try {
        const std::string nomes = TDefinicoes::Le().Texto(definicao::ProcessosFirebird);
        std::size_t inicio = 0;
        // "firebird,fbguard" is cut at 8 and then at its length, 16; inicio becomes 17 and the
        // loop ends. Without a further comma, find gives npos and min turns it into the length.
        // Blank names, as after a trailing comma, are skipped.
        while (inicio <= nomes.size()) {
            const std::size_t virgula = std::min(nomes.find(',', inicio), nomes.size());
            const std::string nome = Apara(std::string_view(nomes).substr(inicio, virgula - inicio));
            if (!nome.empty() && TFuncoes::QuantidaProcessoRodando(nome) > 0) return true;
            inicio = virgula + 1;
        }
    } catch (...) {
    }
    return false;
}

std::string TFuncoesBD::RetornaVersaoFB() {
    try {
        const std::string programa = TDefinicoes::Le().Texto(definicao::ProgramaServidorFirebird);
        if (Apara(programa).empty()) return {};
        // Run as this service's user: only a program nobody else may change.
        const TProgramaConfiavel confiavel = VerificaProgramaConfiavel(programa);
        if (confiavel.Situacao == TProgramaConfiavel::TSituacao::Recusado) {
            LogArquivo().Alerta(nullptr, "O programa do servidor Firebird (" + programa +
                                             ") não foi executado por não ser seguro, e a versão do Firebird não "
                                             "foi lida. Motivo: " +
                                             confiavel.Motivo + ".");
            return {};
        }
        // Recusado has already left with an Alerta; any other state except Aceito ends here
        // without a log line.
        if (confiavel.Situacao != TProgramaConfiavel::TSituacao::Aceito) return {};
        std::string saida;
        const auto guarda = [&saida](const std::string& pTexto) {
            // The size is tested before appending, so saida can pass SaidaMaxima by at most one
            // piece, and later pieces are dropped.
            if (saida.size() < SaidaMaxima) saida += pTexto;
        };
        // Runs the path the check handed back, not the configured text.
        if (!TFuncoes::get()->ExecComandoECapturaSaida(TComando{{confiavel.Caminho, "-z"}, {}}, guarda)) return {};
        return VersaoDaSaidaFirebird(saida);
    } catch (...) {
        return {};
    }
}

std::string TFuncoesBD::NomeMaquina() {
    try {
        return TInfoMaquina::get().NomeMaquina();
    } catch (...) {
        return {};
    }
}

std::string TFuncoesBD::VersaoDaSaidaFirebird(std::string_view pSaida) {
    for (std::size_t marca = pSaida.find('-'); marca != std::string_view::npos; marca = pSaida.find('-', marca + 1)) {
        // A letter and at least one more character must follow the "-"; otherwise the search goes
        // on from the next "-".
        if (marca + 2 >= pSaida.size() || !std::isalpha(static_cast<unsigned char>(pSaida[marca + 1]))) continue;
        std::size_t pos = marca + 2;
        int partes[4];
        bool lida = true;
        for (int i = 0; i < 4 && lida; ++i) {
            // In "LI-V3.0.11.33637" pos starts at the "3", and a "." is consumed before each later
            // number. The first failure ends the loop, so partes is complete only while lida is
            // true.
            if (i > 0) lida = pos < pSaida.size() && pSaida[pos++] == '.';
            lida = lida && LeParte(pSaida, pos, partes[i]);
        }
        // A fifth number would make it something other than a file version.
        const bool depois = pos + 1 < pSaida.size() && pSaida[pos] == '.' &&
                            std::isdigit(static_cast<unsigned char>(pSaida[pos + 1]));
        // A closing "." with no digit after it does not count as a fifth number, so a version that
        // ends a sentence is accepted.
        if (!lida || depois) continue;
        char texto[32];
        // Four parts of at most 65535 take 23 characters plus the terminator, which fits in 32.
        std::snprintf(texto, sizeof texto, "%d.%d.%d.%d", partes[0], partes[1], partes[2], partes[3]);
        return texto;
    }
    return {};
}

namespace funcoesbd {

void VerificaVersoes(const std::string& pVersaoServidor, const std::string& pVersaoEstrutura,
                     const std::string& pVersaoLocal) {
    const std::string suporte = "Solicitamos que entre em contato com o suporte para adequação do sistema.";
    const std::string local = "O Firebird instalado neste computador, é incompatível com ";
    const std::string servidor = "O Firebird instalado no servidor, é incompatível com a versão do banco de dados!\r";
    // Server "3.0.11" and local "3.0.11.33637" both give "3.0" and pass. An empty local version,
    // which RetornaVersaoFB returns on failure, differs from any version the server reports and
    // raises here.
    if (pVersaoServidor.substr(0, 3) != pVersaoLocal.substr(0, 3))
        throw Exception(local + "o Firebird instalado no servidor!\r" + suporte);
    if (pVersaoEstrutura == "11.2" && Comeca(pVersaoLocal, "2.1"))
        throw Exception(local + "a versão do banco de dados!\r" + suporte);
    if (pVersaoEstrutura == "11.2" && Comeca(pVersaoServidor, "2.1")) throw Exception(servidor + suporte);
    if (pVersaoEstrutura == "11.1" && Comeca(pVersaoLocal, "2.5"))
        throw Exception(local + "a versão do banco de dados!\r" + suporte);
    if (pVersaoEstrutura == "11.1" && Comeca(pVersaoServidor, "2.5")) throw Exception(servidor + suporte);
    // Comes last, so a 3.x server whose local version differs gets the first message instead.
    if (Comeca(pVersaoServidor, "3."))
        throw Exception("A versão instalada do Firebird é incompatível com o sistema.\r\nEntre em contato com o "
                        "Suporte Técnico.");
}

}  // namespace funcoesbd

}  // namespace tv
