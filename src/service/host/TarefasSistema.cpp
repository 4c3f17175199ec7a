#include "service/host/TarefasSistema.h"

#include "foundation/Conexao.h"
#include "foundation/EnumBackup.h"
#include "foundation/Funcoes.h"
#include "platform/Excecao.h"
#include "platform/SqlConexao.h"
#include "schema/AtualizadorBD.h"
#include "schema/FuncoesBD.h"
#include "service/controller/BackupController.h"
#include "service/controller/Filas.h"
#include "service/controller/TransfController.h"
#include "service/bo/QVXCloudBO.h"

namespace tv {

namespace {

// How long the runner keeps new children out after the stop ended them.
constexpr int32_t SegundosBloqueioAposParada = 10;

TSQLConnection& Exige(TSQLConnection* pConexao) {
    if (!pConexao) throw Exception("Banco de dados do serviço não configurado no registro.");
    return *pConexao;
}

TSQLConnection& ConexaoDoServico() { return Exige(TConexao::get().getConn()); }

EParada Interrompida() {
    return EParada("A verificação ou atualização da base de dados foi interrompida pela parada do serviço.");
}

// Runs pTrabalho, start-time work on pConexao: each transaction it starts
// waits at most pEspera for a lock, and the stop frees it from any wait at
// once and lets it start nothing more; what it raises once the stop came is
// the stop's doing (EParada). A connection the stop interrupted is closed at
// the end: it would refuse everything.
template <class F>
auto TrabalhoDoInicio(TSQLConnection& pConexao, std::chrono::seconds pEspera, const TSinalParada& pParada,
                      F&& pTrabalho) -> decltype(pTrabalho()) {
    struct Escopo {
        TSQLConnection& Conexao;
        const int EsperaAnterior;
        TSinalParada::TInscricao Inscricao;
        ~Escopo() {
            Inscricao = TSinalParada::TInscricao();
            Conexao.Params().LockTimeout = EsperaAnterior;
            if (Conexao.Interrompida()) Conexao.Close();
        }
    } escopo{pConexao, pConexao.Params().LockTimeout, {}};
    pConexao.Params().LockTimeout = static_cast<int>(pEspera.count());
    escopo.Inscricao = pParada.Inscreve([&pConexao] { pConexao.Interrompe(); });
    try {
        return pTrabalho();
    } catch (const std::exception&) {
        if (pConexao.Interrompida()) throw Interrompida();
        throw;
    }
}

}  // namespace

bool TTarefasSistema::FirebirdRodando() { return TFuncoesBD::FireBirdRodando(); }

bool TTarefasSistema::BancoDesatualizado(const TSinalParada& pParada) {
    TSQLConnection& conexao = ConexaoDoServico();
    return TrabalhoDoInicio(conexao, vEsperaBloqueio, pParada, [&] {
        return TAtualizadorBDService::VerificaVersaoBD(&conexao);
    });
}

std::optional<std::string> TTarefasSistema::AtualizaBanco(const TSinalParada& pParada) {
    // A try after a failed one must not meet what the server kept for the
    // attachment the failed try used: a DDL trigger that refused the update
    // and was dropped since would still refuse it there.
    TSQLConnection& conexao = Exige(TConexao::get().getConnNova());
    return TrabalhoDoInicio(conexao, vEsperaBloqueio, pParada, [&]() -> std::optional<std::string> {
        TAtualizadorBDService::ProcessaAtualizacaoEmSegundoPlano(&conexao, false);
        if (!TAtualizadorBDService::VerificaErroEmSegundoPlano()) return std::nullopt;
        // The steps that failed once the stop came failed for it.
        if (conexao.Interrompida()) throw Interrompida();
        return TAtualizadorBDService::RetornaMsgErroEmSegundoPlano();
    });
}

std::string TTarefasSistema::EnderecoNuvem() { return TQVXCloudBO(&ConexaoDoServico()).getURL(); }

void TTarefasSistema::RegistraLogNuvem(const std::string& pIdUnico, const std::string& pObservacao,
                                       const TSinalParada& pParada) {
    TQVXCloudBO nuvem(&ConexaoDoServico());
    nuvem.DefineParada(&pParada);
    if (!nuvem.RegistraLog(pIdUnico, pObservacao, TStatusExecucao::seErro)) throw Exception(nuvem.UltimoErro());
}

void TTarefasSistema::AtualizaBackupsCadastrados(const TSinalParada& pParada) {
    const auto conexao = TConexao::get().CreateConnection();
    if (!conexao) throw Exception("Banco de dados do serviço não configurado no registro.");
    TQVXCloudBO nuvem(conexao.get());
    // A report the cloud refused is a failure of the day's report too.
    if (!nuvem.AtualizaBackupsCadastrados(&pParada))
        throw Exception(nuvem.UltimoErro().empty() ? "Relatório recusado pelo QVX Cloud." : nuvem.UltimoErro());
}

void TTarefasSistema::AtualizaStatusBackup() { TBackupController::get().AtualizaStatusBackupEmTodosBancosDeOrigem(); }

void TTarefasSistema::VerificaFilaBackup() { TBackupController::get().VerificaFilaBackup(); }

void TTarefasSistema::VerificaFilaTransferencia() { TTransfController::get().VerificaFilaTransferencia(); }

bool TTarefasSistema::ParaTrabalhadores(std::chrono::milliseconds pLimite) { return ParaFilas(pLimite); }

void TTarefasSistema::FinalizaProcessosFilhos() {
    TFuncoes::get()->FinalizarProcessos_ExecComando(SegundosBloqueioAposParada);
}

}  // namespace tv
