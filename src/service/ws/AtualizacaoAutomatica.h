#pragma once
// TAtualizacaoAutomaticaService: the program's self-update. It asks the
// maker's services whether a newer version exists (through the registration
// service's customer record, or the update-check service's latest file of a
// group), downloads and unpacks it into <CaminhoPastaLocal>VERSOES_N/, and
// replaces an executable with a newer copy found there or in a folder of
// versions, keeping the replaced one as VERSOES_OLD/OLD-<name>. It also
// keeps the program version in an INI file. Nothing in the service calls it;
// the service's timers only read its flags (SuspendeTarefasAgendadas).
//
// Safety:
// - A program is installed only when its detached Ed25519 signature
//   ("<file>.sig" beside it; inside the archive for a zipped version)
//   verifies with the setting ChavePublicaAtualizacao; with no key set
//   nothing is installed, and the log says why (InstalaVersao.h).
// - Downloads are made over https only, with the certificate checked
//   (ArquivoCAServicosWeb may name the authorities); an http link is refused.
//   A version that is not a zip archive comes with "<address>.sig".
// - A file name given by the server or a link becomes a local path only as a
//   base name (NomeArquivoDaUrl); archives are unpacked by ExtraiZip, which
//   refuses entries that would leave their folder.
// - No password or credential reaches the log: addresses are logged without
//   any "user:password@" part.
//
// Results: the two VerificaAtualizacao answer false; their outcome is in
// the flags. The other operations answer as their comments say and log
// their steps and failures.
//
// Thread-safety: the flags are atomic, so the timers' thread sees what an
// update on another thread sets; one lock guards CaminhoPastaLocal. Two
// updates of the same executable at once are not coordinated (the caller
// runs one at a time).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Objeto.h"
#include "service/ws/ConfiguracaoWS.h"
#include "service/ws/WSRegistro.h"

namespace tv::ws {

class TAtualizacaoAutomaticaService : public TObject {
public:
    // The program's service, made from the settings on first use and never
    // released.
    static TAtualizacaoAutomaticaService& get();
    // CaminhoPastaLocal starts as the application folder.
    explicit TAtualizacaoAutomaticaService(TConfiguracaoServicosWeb pConfiguracao);

    // Folder (with a trailing "/") that holds VERSOES_N/ and VERSOES_OLD/.
    std::string CaminhoPastaLocal() const;
    void SetCaminhoPastaLocal(const std::string& pCaminho);

    bool TemNovaVersaoDisponivel() const { return vTemNovaVersaoDisponivel; }
    bool TemNovaVersaoBaixada() const { return vTemNovaVersaoBaixada; }
    bool NovaVersaoBaixadaProntaParaAtualizacao() const { return vNovaVersaoBaixadaProntaParaAtualizacao; }
    bool RealizandoDownloadVersao() const { return vRealizandoDownloadVersao; }
    bool VerificandoAtualizacao() const { return vVerificandoAtualizacao; }
    // The first test of each of the service's timer events: true (skip the
    // event's work) while an update is checked or downloaded, or while a
    // downloaded version is ready to be installed.
    bool SuspendeTarefasAgendadas() const;

    // Through the registration service's record of the customer pCNPJ: each
    // module with a download link, of pCodSistema (any when blank), whose
    // available version is newer than the program's sets
    // TemNovaVersaoDisponivel and, with pRealizarDownload, is downloaded and
    // unpacked. Always false.
    bool VerificaAtualizacao(const std::string& pCNPJ, const std::string& pCodSistema, bool pRealizarDownload);
    // Through the update-check service: the latest file of group
    // pCodCategoria / pComplemento, when newer than pVersaoLocal, sets
    // TemNovaVersaoDisponivel and, with pRealizarDownload, is downloaded
    // from <SiteVersoes>/documentos/<header>/<name> and unpacked. Always
    // false.
    bool VerificaAtualizacao(int32_t pCodCategoria, const std::string& pVersaoLocal, const std::string& pComplemento,
                             bool pRealizarDownload);

    // Whether the copy of the executable in the folder of versions
    // (<executable's folder>VERSOES_N/ when pUtilizaCaminhoFixo, else the
    // folder that VERSOESCAB of the service database names; given back in
    // pCaminhoVersoes) is newer than the executable. Sets CaminhoPastaLocal
    // to the executable's folder.
    bool TemNovaVersaoLocal(const std::string& pCaminhoExeLocal, std::string& pCaminhoVersoes,
                            bool pUtilizaCaminhoFixo);
    // Installs that copy when it is newer and signed, then deletes it.
    bool AtualizaVersaoLocal(const std::string& pCaminhoExeLocal, bool pUtilizaCaminhoFixo);
    // Whether <executable's folder>VERSOES_N/<executable's name> is newer
    // than the executable (pCaminhoVersoes is not used).
    bool TemNovaVersaoLocalBaixada(const std::string& pCaminhoExeLocal, const std::string& pCaminhoVersoes);
    // Installs that downloaded copy when it is newer and signed, then
    // deletes it.
    bool AtualizaVersaoLocalBaixada(const std::string& pCaminhoExeLocal, const std::string& pCaminhoVersoes);

    // By extension: a ".zip" is unpacked into pPastaDestino (and deleted
    // with pDeletaArquivoZip); a ".rar" is not handled (false); any other
    // file is copied into pPastaDestino (true at once when it is already
    // there). False, with a log line, on a failure.
    bool ExtraiArquivo(const std::string& pCaminhoArquivo, const std::string& pPastaDestino, bool pDeletaArquivoZip);

    // [SISTEMA] VERSAO of the INI file: written with the program version
    // when empty; true when the version there is not older than the
    // program's. False for no file name or an unreadable file.
    bool ValidaVersaoSistemaINI(const std::string& pINI);
    // Writes the program version there; failures are ignored.
    void AtualizaVersaoSistemaINI(const std::string& pINI);

private:
    // Downloads into VERSOES_N/ under the URL's base name; the local file in
    // pArquivo.
    bool BaixaVersao(const std::string& pURL, std::string& pArquivo);
    // Installs pNovo over the executable; logs the reason when it does not.
    bool Instala(const std::string& pNovo, const std::string& pCaminhoExeLocal);
    std::string RetornaCaminhoVersoes();
    // Whether pCopia (the executable "da rede" / "baixado") is newer than
    // the executable, with the log lines of the comparison.
    bool ComparaDatas(const std::string& pCopia, const std::string& pCaminhoExeLocal, const std::string& pOrigem);
    // Downloads the newer version of a check and unpacks it.
    void BaixaEExtrai(const std::string& pURL);
    void LimpaFlagsVersao();
    std::string PastaVersoesNovas() const;
    std::string PastaVersoesAntigas() const;

    const TConfiguracaoServicosWeb vConfiguracao;
    TWSRegistro vRegistro;

    mutable std::mutex vTrava;
    std::string vCaminhoPastaLocal;  // guarded by vTrava

    std::atomic<bool> vTemNovaVersaoDisponivel{false};
    std::atomic<bool> vTemNovaVersaoBaixada{false};
    std::atomic<bool> vNovaVersaoBaixadaProntaParaAtualizacao{false};
    std::atomic<bool> vRealizandoDownloadVersao{false};
    std::atomic<bool> vVerificandoAtualizacao{false};
};

// The local name of the file a download address names: the last segment of
// its path (without query or fragment), percent-decoded, reduced to a base
// name; "" when that is empty, "." or "..".
std::string NomeArquivoDaUrl(const std::string& pURL);

}  // namespace tv::ws
