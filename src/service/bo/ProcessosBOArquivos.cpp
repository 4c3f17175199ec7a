// The steps on archives: the zip of the backup and its encryption, and the
// restore side's decryption and extraction.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/Funcoes.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/CifraArquivoBackup.h"
#include "service/bo/CompactadorZip.h"
#include "service/bo/ExtratorZip.h"
#include "service/bo/ProcessosBO.h"

namespace tv {

namespace {

// Counts every attempt, the first included, so a zip that keeps raising runs four times in all,
// not once plus four retries.
constexpr int TentativasCompactacao = 4;

// The error_code form makes a failed lookup answer false instead of raising. A folder at the path
// also gives false, while a link is followed to what it points at.
bool ExisteArquivo(const std::string& pCaminho) {
    std::error_code erro;
    return std::filesystem::is_regular_file(pCaminho, erro);
}

// Swaps only the last extension and keeps any folder part: "12_abc.zip" with ".qvx" gives
// "12_abc.qvx", and a name without an extension gets one added. In a name with an inner dot,
// whatever follows the last dot is what gets replaced.
std::string ComExtensao(const std::string& pNome, const char* pExtensao) {
    return std::filesystem::path(pNome).replace_extension(pExtensao).string();
}

// Only the name's side is lowered, so pExtensao must be given in lower case and with its dot:
// "X.QVX" matches ".qvx", but nothing would match ".QVX".
bool TemExtensao(const std::string& pNome, const std::string& pExtensao) {
    std::string extensao = std::filesystem::path(pNome).extension().string();
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which accented bytes can be where char is signed.
    std::transform(extensao.begin(), extensao.end(), extensao.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extensao == pExtensao;
}

}  // namespace

// Writes the start row once, then loops over attempts. A refused name, a swapped backup or a
// missing one returns at once, since a new attempt would meet the same thing; other exceptions use
// up an attempt. On success the zip stays retained in vZipRetido for CriptografaArquivo, and the
// retained backup is released.
bool TProcessosBO::CompactaArquivo(TExecucaoBackup* pExecucaoBackup, const TCallbackProgressoZip& pCallbackProgressoZip) {
    vUltimoErro.clear();
    TPlanoBackup* plano = pExecucaoBackup ? pExecucaoBackup->Backup() : nullptr;
    if (!plano) return Falha("ID backup inválido. Não foi possível carregar os dados do backup.");
    // The stop abandons a zip in progress as the caller's own abort does.
    const TCallbackProgressoZip progresso = [&](const std::string& pItem, uint8_t pProgresso, bool& pAbortar) {
        if (pCallbackProgressoZip) pCallbackProgressoZip(pItem, pProgresso, pAbortar);
        // Asked after the caller's callback, so a callback that sets pAbortar to false cannot undo
        // the stop.
        if (vCancelamento && vCancelamento->Parado()) pAbortar = true;
    };
    // Kept outside the loop so that retries do not repeat the start row. If that row cannot be
    // written, the step ends before any archive work.
    try {
        LogArquivo().Debug(this, "Iniciando compactação do arquivo do backup: " + plano->Descricao);
        Atividade(plano->ID, TStatusExecucao::seCompactacao, "Inicializado compactação de backup", TTipoAcao::taInicio);
    } catch (const std::exception& E) {
        Falha(std::string("Falha no processo de compactação: ") + E.what());
        AtividadeFalha(plano->ID, TStatusExecucao::seCompactacao, vUltimoErro);
        return false;
    }
    // No end condition: the loop is left through its returns. An exception on attempts 1 to 3
    // falls out of the catch and goes round again without a wait; on attempt 4 the catch records
    // the failure and returns false.
    for (int tentativa = 1;; ++tentativa) {
        // Cleared on each attempt, so a success on the second one does not leave the first one's
        // reason in UltimoErro.
        vUltimoErro.clear();
        try {
            const std::string tmp = PastaTMP();
            // The text names the name that is refused: the gbak output's or the archive's.
            for (const std::string* nome : {&pExecucaoBackup->NomeBackup, &pExecucaoBackup->NomeArquivo})
                if (!NomeSimples(*nome)) return Falha("Nome do arquivo de backup inválido: \"" + *nome + "\".");
            // Joined without a separator, so PastaTMP must return a path that ends in one. The
            // name was checked just above, before it becomes part of a path.
            const std::string origem = tmp + pExecucaoBackup->NomeBackup;
            // The backup gbak wrote, as it was handed on; a file swapped in
            // at its name, or refused there, ends the step: retrying would
            // meet the same file.
            TArquivoRetido* fonte = nullptr;
            // This inner try takes only EInOutError, the refusal that must not be retried.
            // Anything else EntradaRetida raises reaches the outer catch and counts as a failed
            // attempt.
            try {
                fonte = EntradaRetida(vBackupRetido, origem, true);
            } catch (const EInOutError& E) {
                Falha(std::string("Falha no processo de compactação: ") + E.what());
                AtividadeFalha(plano->ID, TStatusExecucao::seCompactacao, vUltimoErro);
                return false;
            }
            // Null means that no file stands at the name, which is not the same as a refused file.
            // The text is set directly, not through Falha, so it is logged at Debug.
            if (!fonte) {
                vUltimoErro = "Arquivo de backup não localizado para compactação: " + origem;
                LogArquivo().Debug(this, vUltimoErro);
                return false;
            }
            // CriptografaArquivo builds the zip's path from NomeArquivo in the same way; the two
            // must stay alike or the encryption will look for another file.
            const std::string destino = tmp + ComExtensao(pExecucaoBackup->NomeArquivo, ".zip");
            LogArquivo().Debug(this, "Adicionando " + origem + " ao arquivo " + destino);
            vZipRetido = TCompactadorZip().Compacta(*fonte, destino, progresso);
            // The size comes from the data kept with the retained zip, not from a new look at its
            // name, which may by now point elsewhere.
            const int64_t tamanho = vZipRetido.Dados.st_size;
            // Raised inside the attempt, so an empty archive is tried again like any other
            // failure.
            if (tamanho <= 0)
                throw Exception("Não foi possível concluir a compactação. Arquivo: " + destino + ". Tamanho: 0 KB.");
            pExecucaoBackup->TamanhoArquivoEmBytes = tamanho;
            // The size in KB with its fraction: 1536 bytes give 1.5. Both sizes are the zip's, and
            // CriptografaArquivo does not update them for the .qvx.
            pExecucaoBackup->Tamanho_Arquivo = static_cast<double>(tamanho) / 1024.0;
            // Written before the .FBK is deleted: if this row raises, the next attempt still has
            // its input.
            Atividade(plano->ID, TStatusExecucao::seCompactacao, "Arquivo de backup compactado com sucesso.",
                      TTipoAcao::taConclusao);
            LogArquivo().Debug(this, "Compactação concluída");
            // Only the backup that was archived goes (a name swapped since
            // is left as it stands).
            const bool mesmo = fonte->NomeConfere();
            // fonte was obtained from this retained file, so it must not be used from here on;
            // that is why NomeConfere is asked first.
            vBackupRetido = TArquivoRetido();
            std::error_code erro;
            // When the name no longer matches, the short circuit skips the removal. A .FBK left
            // behind is only logged, because the archive is already good.
            if (!mesmo || !std::filesystem::remove(origem, erro))
                LogArquivo().Debug(this, "Não conseguiu excluir o arquivo de backup: " + origem);
            return true;
        } catch (const std::exception& E) {
            // Tested before anything else because a stop also surfaces here as an exception, and
            // would otherwise be logged as a failure and retried.
            if (Interrompido()) return Interrompe("Processo de compactação");
            Falha(std::string("Falha no processo de compactação: ") + E.what());
            // An abort (the caller's) is not retried.
            const bool abortado = dynamic_cast<const EOperacaoCancelada*>(&E) != nullptr;
            if (tentativa >= TentativasCompactacao || abortado) {
                AtividadeFalha(plano->ID, TStatusExecucao::seCompactacao, vUltimoErro);
                return false;
            }
        }
    }
}

// One try covers the whole step, the start row included, so whatever raises ends it without a
// retry. The run's name changes and the zip is removed only after Cifra returns; when Cifra fails,
// both are as CompactaArquivo left them.
bool TProcessosBO::CriptografaArquivo(TExecucaoBackup* pExecucaoBackup,
                                      const TCallbackProgressoCripto& pCallbackProgressoCripto) {
    vUltimoErro.clear();
    TPlanoBackup* plano = pExecucaoBackup ? pExecucaoBackup->Backup() : nullptr;
    if (!plano) return Falha("ID backup inválido. Não foi possível carregar os dados do backup.");
    try {
        Atividade(plano->ID, TStatusExecucao::seCriptografia, "Iniciado processo de criptografia do backup.",
                  TTipoAcao::taInicio);
        LogArquivo().Debug(this, "Inicia criptografia.");
        if (!NomeSimples(pExecucaoBackup->NomeArquivo))
            throw Exception("Nome do arquivo de backup inválido: \"" + pExecucaoBackup->NomeArquivo + "\".");
        const std::string tmp = PastaTMP();
        const std::string zip = tmp + ComExtensao(pExecucaoBackup->NomeArquivo, ".zip");
        // A bare name, unlike zip, because it is later stored in NomeArquivo; the folder is added
        // only for the call to Cifra.
        const std::string cifrado = ComExtensao(pExecucaoBackup->NomeArquivo, ".qvx");
        // The installation's archive key; the plan's password never enters it.
        const TCifraArquivoBackup cifra = TCifraArquivoBackup::DasDefinicoes();
        // The zip the step before wrote, as it was handed on.
        TArquivoRetido* fonte = EntradaRetida(vZipRetido, zip, false);
        // Stays false unless the retained zip is confirmed at its name, so the removal below needs
        // a positive answer.
        bool mesmo = false;
        if (fonte) {
            // The stop is passed as its own argument here, whereas the zip step has to fold it
            // into the progress callback.
            cifra.Cifra(*fonte, tmp + cifrado, pCallbackProgressoCripto, vCancelamento);
            mesmo = fonte->NomeConfere();
        } else {
            cifra.Cifra(zip, tmp + cifrado, pCallbackProgressoCripto, vCancelamento);  // raises: there is no zip
        }
        // Releases the zip after NomeConfere has been answered; fonte must not be used past this
        // point.
        vZipRetido = TArquivoRetido();
        pExecucaoBackup->NomeArquivo = cifrado;
        // Recorded on the run only: the cipher above was built from the settings, not from this
        // value.
        pExecucaoBackup->Senha_Criptografia = plano->SenhaCriptografia;
        std::error_code erro;
        if (!mesmo || !std::filesystem::remove(zip, erro))
            LogArquivo().Debug(this, "Não conseguiu excluir o arquivo de backup compactado (.zip)");
        LogArquivo().Debug(this, "Criptografia concluída.");
        Atividade(plano->ID, TStatusExecucao::seCriptografia, "Criptografia de backup concluída.",
                  TTipoAcao::taConclusao);
        return true;
    } catch (const std::exception& E) {
        if (Interrompido()) return Interrompe("Processo de criptografia");
        Falha(std::string("Falha no processo de criptografia: ") + E.what());
        AtividadeFalha(plano->ID, TStatusExecucao::seCriptografia, vUltimoErro);
        return false;
    }
}

// Shared entry check of the two restore steps. It reads pExecucaoRestore without a null test, so
// callers test it first, and they call it inside their try because it may raise. On false,
// UltimoErro is already set and they just return.
bool TProcessosBO::PreparaRestauracao(TExecucaoRestore* pExecucaoRestore, const std::string& pExtensao,
                                      std::string& pPasta) {
    pPasta = PastaRestore();
    // All missing folder levels may be made, and the server's access is not demanded, since
    // decryption and extraction are done by this process.
    if (!PreparaPasta(pPasta, true, false)) return FalhaPasta("Falha ao criar diretório de restauração: " + pPasta);
    // A name with a path and a wrong extension share one text. Only the last extension counts:
    // "12_abc.qvx.zip" is refused for decryption.
    if (!NomeSimples(pExecucaoRestore->NomeArquivo) || !TemExtensao(pExecucaoRestore->NomeArquivo, pExtensao))
        return Falha("Arquivo com extensão diferente da esperada: " + pExecucaoRestore->NomeArquivo +
                     ". Extensão esperada: (" + pExtensao + ")");
    return true;
}

// Writes the .zip beside the .qvx but leaves NomeArquivo unchanged. DescompactaArquivo accepts
// only a .zip name, so a caller chaining the two must set the new name in between.
bool TProcessosBO::DescriptografaArquivo(TExecucaoRestore* pExecucaoRestore,
                                         const TCallbackProgressoCripto& pCallbackProgressoCripto) {
    vUltimoErro.clear();
    if (!pExecucaoRestore) return Falha("ID backup inválido. Não foi possível carregar os dados do backup.");
    // Copied before the try so that the catch can still name the plan in its failure row.
    const int32_t idBackup = pExecucaoRestore->ID_Backup;
    std::string pasta;
    try {
        if (!PreparaRestauracao(pExecucaoRestore, ".qvx", pasta)) return false;
        Atividade(idBackup, TStatusExecucao::seCriptografia, "Iniciado processo de descriptografia do backup.",
                  TTipoAcao::taInicio);
        LogArquivo().Debug(this, "Inicia descriptografia.");
        const std::string cifrado = pasta + pExecucaoRestore->NomeArquivo;
        TCifraArquivoBackup::DasDefinicoes().Decifra(cifrado, ComExtensao(cifrado, ".zip"), pCallbackProgressoCripto);
        LogArquivo().Debug(this, "Descriptografia concluída.");
        Atividade(idBackup, TStatusExecucao::seCriptografia, "descriptografia de backup concluída.",
                  TTipoAcao::taConclusao);
        return true;
    } catch (const std::exception& E) {
        Falha(std::string("Falha no processo de descriptografia: ") + E.what());
        AtividadeFalha(idBackup, TStatusExecucao::seCriptografia, vUltimoErro);
        return false;
    }
}

// Extracts into the restore folder and sets NomeBackup, the name RealizaRestore reads, so it has
// to run before the restore.
bool TProcessosBO::DescompactaArquivo(TExecucaoRestore* pExecucaoRestore,
                                      const TCallbackProgressoZip& pCallbackProgressoZip) {
    vUltimoErro.clear();
    if (!pExecucaoRestore) return Falha("ID backup inválido. Não foi possível carregar os dados do backup.");
    const int32_t idBackup = pExecucaoRestore->ID_Backup;
    std::string pasta;
    try {
        if (!PreparaRestauracao(pExecucaoRestore, ".zip", pasta)) return false;
        const std::string zip = pasta + pExecucaoRestore->NomeArquivo;
        LogArquivo().Debug(this, "descompactando arquivo: " + zip);
        Atividade(idBackup, TStatusExecucao::seCompactacao,
                  "Inicializado descompactação de backup: " + std::to_string(idBackup), TTipoAcao::taInicio);
        if (!ExisteArquivo(zip)) {
            Falha("Arquivo zip de backup não localizado para descompactação: " + zip);
            AtividadeFalha(idBackup, TStatusExecucao::seCompactacao, vUltimoErro);
            return false;
        }
        const std::vector<std::string> nomes = TExtratorZip().Extrai(zip, pasta, pCallbackProgressoZip);
        // Also guards the next line, as front() on an empty vector is undefined.
        if (nomes.empty()) throw Exception("O arquivo " + zip + " não contém arquivos.");
        // Takes the first entry alone, which fits the archives CompactaArquivo makes with a single
        // entry; further entries would be extracted but not recorded.
        pExecucaoRestore->NomeBackup = std::filesystem::path(nomes.front()).filename().string();
        Atividade(idBackup, TStatusExecucao::seCompactacao, "Arquivo de backup descompactado com sucesso: " + zip,
                  TTipoAcao::taConclusao);
        LogArquivo().Debug(this, "Compactação concluída");
        return true;
    } catch (const std::exception& E) {
        Falha(std::string("Falha no processo de descompactação: ") + E.what());
        AtividadeFalha(idBackup, TStatusExecucao::seCompactacao, vUltimoErro);
        return false;
    }
}

}  // namespace tv
