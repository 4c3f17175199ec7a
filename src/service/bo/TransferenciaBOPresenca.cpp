// TTransferenciaBO: the existence checks. Whether the cloud holds a file is
// known only from its answer; a check the cloud does not answer is asked
// again after a pause, so that a failure on the way never sends again what
// the cloud may already hold.
#include <string>

#include "foundation/LogArquivo.h"
#include "service/bo/QVXCloudBO.h"
#include "service/bo/TransferenciaBO.h"
#include "service/bo/TransferenciaBOApoio.h"
#include "service/cloud/QVXCloudAPI.h"

namespace tv {

using namespace transferencia;

namespace {

// The text of the file pArquivo whose check stayed without an answer.
std::string TextoSemVerificacao(const std::string& pArquivo, const std::string& pMotivo) {
    return "Não foi possível verificar se o QVX Cloud já tem o arquivo " + pArquivo +
           "; nada foi enviado novamente. Motivo: " + pMotivo;
}

}  // namespace

TPresencaNuvem TTransferenciaBO::ConsultaPresenca(TExecucaoBackup& pExecucao, const std::string& pArquivo,
                                                  const std::string& pMD5, std::string& pMotivo) {
    try {
        if (vQVXCloudBO->ConfirmaBackup(&pExecucao, pArquivo, pMD5)) return TPresencaNuvem::Presente;
    } catch (const cloud::EFalhaQVXCloud& e) {
        pMotivo = e.what();
        return TPresencaNuvem::Desconhecida;
    }
    if (!TQVXCloudBO::SemResposta(vQVXCloudBO->UltimoErro())) return TPresencaNuvem::Ausente;
    pMotivo = vQVXCloudBO->UltimoErro();
    return TPresencaNuvem::Desconhecida;
}

TPresencaNuvem TTransferenciaBO::AguardaPresenca(TExecucaoBackup& pExecucao, const std::string& pArquivo,
                                                 const std::string& pMD5, std::string& pFalha) {
    const std::string nome = pArquivo.empty() ? pExecucao.NomeArquivo : pArquivo;
    for (int consulta = 1;; ++consulta) {
        std::string motivo;
        const TPresencaNuvem presenca = ConsultaPresenca(pExecucao, pArquivo, pMD5, motivo);
        if (presenca != TPresencaNuvem::Desconhecida) return presenca;
        if (consulta == MaximoConsultasPresenca) {
            pFalha = TextoSemVerificacao(nome, motivo);
            return presenca;
        }
        LogArquivo().Alerta(this, "Verificação do arquivo " + nome + " no QVX Cloud sem resposta; nova consulta em " +
                                      std::to_string(PausaConsultaPresenca.count() / 1000) +
                                      " segundos. Motivo: " + motivo);
        Pausa(PausaConsultaPresenca);
    }
}

TPresencaNuvem TTransferenciaBO::PresencaNaNuvem(TExecucaoBackup& pExecucao, const std::string& pArquivo,
                                                 const std::string& pMD5) {
    vUltimoErro.clear();
    try {
        return AguardaPresenca(pExecucao, pArquivo, pMD5, vUltimoErro);
    } catch (const EParada&) {
        vUltimoErro = TextoParada;
        return TPresencaNuvem::Desconhecida;
    }
}

}  // namespace tv
