/*
 * Decides whether the process may go on starting, by running a fixed chain of checks against a
 * TAmbienteEntrada and ending at the first refusal. A refusal goes through Encerra, which logs the
 * reason and builds the outcome with its exit code; a stop asked for during the Firebird wait ends
 * with the normal code instead. The settings are read before the checks that rest on them, and the
 * instance lock is taken last, so a start refused earlier never holds it.
 */
#include "service/host/VerificacoesEntrada.h"

#include <cctype>
#include <cstdio>
#include <exception>

#include "foundation/LogArquivo.h"
#include "service/host/TravaInstancia.h"

namespace tv {

namespace {

const std::string Finalizada = "\rA aplicação será finalizada.";

TDesfechoInicio Encerra(const std::string& pLinha, int pCodigo) {
    LogArquivo().Erro(nullptr, pLinha);
    LogArquivo().AguardaEscritas();
    return {false, pCodigo};
}

// Logs the exception itself first and the general advice after it, so the log keeps the precise
// cause that the fixed text does not give.
TDesfechoInicio SemAcessoAoRegistro(const std::exception& E) {
    LogArquivo().ErroExcecao(nullptr, E);
    return Encerra("Sem acesso ao registro do Windows. Verifique se a aplicação está executando como "
                   "Administrador." +
                       Finalizada,
                   codigo_saida::Configuracao);
}

// The number at pTexto[pPos], when there is one.
std::optional<long> LeNumero(const std::string& pTexto, std::size_t& pPos) {
    const std::size_t inicio = pPos;
    long valor = 0;
    // The digits are consumed even after the value stops growing, so pPos ends past the whole
    // number. Growth stops once valor reaches 100000, which keeps long input from overflowing:
    // "1234567" gives 123456.
    for (; pPos < pTexto.size() && std::isdigit(static_cast<unsigned char>(pTexto[pPos])); ++pPos)
        if (valor < 100000) valor = valor * 10 + (pTexto[pPos] - '0');
    if (pPos == inicio) return std::nullopt;
    return valor;
}

}  // namespace

std::string TextoRegistroExposto(const TModoArquivo& pArquivo) {
    char modo[8];
    std::snprintf(modo, sizeof modo, "%04o", static_cast<unsigned>(pArquivo.Modo & 07777));
    return "O arquivo de configurações \"" + pArquivo.Caminho + "\" tem o modo " + modo +
           ": outros usuários podem acessá-lo, e ele guarda a chave dos arquivos de backup e o segredo OAuth do QVX "
           "Cloud. Deixe-o com o modo 0600.";
}

// Compares major and minor alone: "2.1.7" is too old, "2.5.0" passes on its minor and "3.0" on its
// major. An empty text, or "3" with no dot after it, counts as unreadable and passes.
bool VersaoFirebirdInvalida(const std::string& pVersao) {
    std::size_t pos = 0;
    const auto maior = LeNumero(pVersao, pos);
    if (!maior || pos >= pVersao.size() || pVersao[pos] != '.') return false;
    ++pos;
    const auto menor = LeNumero(pVersao, pos);
    if (!menor) return false;
    return *maior < 2 || (*maior == 2 && *menor < 5);
}

TDesfechoInicio VerificaEntrada(TAmbienteEntrada& pAmbiente, const std::string& pPastaAplicacao) {
    if (pAmbiente.NomeExecutavel() != NomeExecutavelServico)
        return Encerra(std::string("Nome da aplicação está inválido. O nome da aplicação está diferende de \"") +
                           NomeExecutavelServico +
                           "\". Defina o nome corretamente, ou não será possível utilizá-la." + Finalizada,
                       codigo_saida::Configuracao);

    try {
        pAmbiente.LeRegistro();
        // Any permission bit for group or others triggers the warning: 0640 & 077 leaves 040,
        // while 0600 leaves 0.
        if (const auto registro = pAmbiente.ModoRegistro(); registro && (registro->Modo & 077) != 0)
            LogArquivo().Alerta(nullptr, TextoRegistroExposto(*registro));
    } catch (const std::exception& E) {
        return SemAcessoAoRegistro(E);
    }

    if (VersaoFirebirdInvalida(pAmbiente.VersaoFirebird()))
        return Encerra("Versão do Firebird inválida." + Finalizada, codigo_saida::Configuracao);

    for (int32_t verificacao = 1; !pAmbiente.FirebirdRodando(); ++verificacao) {
        // The last check gives up without pausing, so 31 failed checks hold 30 pauses of 5000 ms,
        // about 150 s of waiting.
        if (verificacao == VerificacoesFirebird)
            return Encerra("Após 30 tentativas, a instância do Firebird não foi encontrada.\rVerifique a instalação e "
                           "a disponibilidade do mesmo." +
                               Finalizada,
                           codigo_saida::Falha);
        LogArquivo().Debug(nullptr, "Firebird não está em execução. Verificando novamente.");
        if (pAmbiente.Pausa(PausaVerificacaoFirebird)) {
            LogArquivo().Debug(nullptr, "O serviço Vandoro Tide Vault foi parado.");
            LogArquivo().AguardaEscritas();
            return {false, codigo_saida::Normal};
        }
    }

    try {
        const std::string banco = pPastaAplicacao + CaminhoBancoPadrao;
        // A database already registered wins: the default file is then not even looked for.
        if (!pAmbiente.BancoRegistrado() && pAmbiente.ArquivoExiste(banco)) pAmbiente.RegistraBanco(banco);
    } catch (const std::exception& E) {
        return SemAcessoAoRegistro(E);
    }

    try {
        if (!pAmbiente.TomaInstancia())
            return Encerra("Somente uma sessão do sistema é permitida.\rO sistema será finalizado.",
                           codigo_saida::Falha);
    } catch (const ETravaInstancia& E) {
        // Something in the lock's way stays there until the operator mends
        // it; a full disk, or a file system refusing locks, may pass.
        return Encerra(E.what() + Finalizada, E.DoOperador() ? codigo_saida::Configuracao : codigo_saida::Falha);
    } catch (const std::exception& E) {
        // An error of any other type carries no word on who must mend it, so it ends with the code
        // of a fault that may pass.
        return Encerra(E.what() + Finalizada, codigo_saida::Falha);
    }

    return {};
}

}  // namespace tv
