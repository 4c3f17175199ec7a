#pragma once
// Pieces shared by the two files of TTransferenciaBO (not part of its
// interface): the failures an upload raises inside itself, the fixed texts
// and limits of the upload protocol, and the upload addresses.
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/Excecao.h"
#include "platform/SinalParada.h"

namespace tv::transferencia {

// What an upload the stop ended leaves in UltimoErro, whichever step it
// ended (a pause, a POST, a call of the cloud rules: EParada).
inline const std::string TextoParada = "Transferência interrompida pela parada do serviço.";

// The stop signal came: the upload ends where it stands, without further
// requests or waits.
class EParadaTransferencia : public EParada {
public:
    EParadaTransferencia() : EParada(TextoParada) {}
};

// The cloud answered an upload with a status other than 2xx. The message is
// the status line ("HTTP/1.1 500 Internal Server Error").
class EFalhaStatusUpload : public Exception {
public:
    EFalhaStatusUpload(long pStatus, const std::string& pLinhaStatus, std::string pTextoServidor)
        : Exception(pLinhaStatus), vStatus(pStatus), vTextoServidor(std::move(pTextoServidor)) {}
    long Status() const { return vStatus; }
    // The reply body, cut to a few hundred characters.
    const std::string& TextoServidor() const { return vTextoServidor; }

private:
    long vStatus;
    std::string vTextoServidor;
};

inline constexpr int64_t TamanhoMinimoParte = 1048576;
inline constexpr int MaximoTentativasUpload = 4;     // POSTs of a single upload; counted failures of one in parts
inline constexpr int MaximoTentativasExclusao = 5;  // removal tries of a failed upload
inline constexpr std::chrono::milliseconds PausaExclusao{30000};
inline constexpr std::chrono::milliseconds PausaAposEnvio{1000};
inline constexpr std::chrono::milliseconds PausaAntesDaParte{3000};
inline constexpr int MaximoConsultasPresenca = 3;  // asks of an existence check without an answer
inline constexpr std::chrono::milliseconds PausaConsultaPresenca{30000};
inline constexpr std::chrono::seconds IntervaloUnificacao{300};
inline constexpr std::chrono::hours LimiteUnificacao{1};

inline const std::string TextoInicio = "Iniciado transferência para QVX Cloud";
inline const std::string TextoConclusao = "Transferência para QVX Cloud concluída.";
inline const std::string MotivoExclusaoFalha = "Falha no upload do Backup";

// The debug lines of one kind of upload around the steps both share, and
// which space rule it follows.
struct TRoteiroUpload {
    std::string Prefixo;  // "[HTTP]", "[HTTPPARCIAL]"
    bool EmPartes = false;
    std::vector<std::string> AntesEmpresa, AntesAtividade, AntesEspaco, AposEspaco, AntesAviso, AntesConclusao;
};

// The message of a failed POST. A socket failure carries the number the
// service has always reported it with, ahead of the system's description
// ("Socket Error # 10054\r\n..."): 10053 the connection given up here,
// 10054 reset by the peer, 10060 timed out, 11004 a name that does not
// resolve; TTransferenciaBO::TraduzErroSocket puts those in words.
std::string MensagemFalhaUpload(const std::exception& pFalha);

// base + "/api/upload/" + the CNPJ as one path segment.
std::string UrlUpload(const std::string& pBase, const std::string& pCnpj);

}  // namespace tv::transferencia
