// The steps that run the Firebird tools: gfix's check and mend, gbak's
// backup and gbak's restore.
#include <fcntl.h>

#include <filesystem>

#include "data/dao/PlanoBackupDAO.h"
#include "foundation/Conexao.h"
#include "foundation/Definicoes.h"
#include "foundation/Funcoes.h"
#include "foundation/LogArquivo.h"
#include "platform/DescritorArquivo.h"
#include "platform/Excecao.h"
#include "platform/ProgramaConfiavel.h"
#include "service/bo/ArquivosTrabalho.h"
#include "service/bo/ComandosFirebird.h"
#include "service/bo/PastaTrabalho.h"
#include "service/bo/ProcessosBO.h"

namespace tv {

namespace {

constexpr int TentativasBackup = 4;
const std::string CR = "\r";
const std::string SemInformacoesDoBanco = "Não foi possível obter informações sobre o banco de dados.";

bool ExisteArquivoFerramenta(const std::string& pCaminho) {
    std::error_code erro;
    return std::filesystem::is_regular_file(pCaminho, erro);
}

void ApagaSeExiste(const std::string& pCaminho) {
    std::error_code erro;
    std::filesystem::remove(pCaminho, erro);
}

std::string Aspas(const std::string& pTexto) { return "\"" + pTexto + "\""; }

// The database file of the origin on this machine, when it is on the local
// server and exists here.
bool BancoExisteNestaMaquina(const std::string& pOrigem) {
    const auto local = BancoNoServidorLocal(pOrigem);
    return local && ExisteArquivoFerramenta(local->Caminho);
}

// The plan's login for a tool, with the default login where the plan has
// none, as a connection would take it.
TParametrosConexao LoginFerramenta(const TPlanoBackup& pPlano) {
    return TConexao::get().ComLoginPadrao(pPlano.LoginOrigem());
}

// The end of the text for a database file the tool could not open, with
// the system's reason it gave.
std::string NaoAberto(const std::string& pMotivo) {
    return " não pôde ser aberto pelo Firebird: " + pMotivo + ".";
}

// The backup file gbak could not create in the work folder: the server
// writes it when gbak works through its service manager.
std::string BackupNaoCriado(const std::string& pArquivo, const std::string& pPasta, bool pPeloServidor) {
    const std::string servidor = TDefinicoes::Le().Texto(definicao::UsuarioServidorFirebird);
    return "O arquivo de backup, " + Aspas(pArquivo) + ", não pôde ser criado na pasta de trabalho " + pPasta +
           (pPeloServidor ? " pelo usuário do servidor Firebird (" + servidor +
                                "). Verifique se ele pode entrar em todas as pastas do caminho e gravar nela."
                          : ".");
}

// gbak's own message, quoted after the text that says what it means.
std::string MensagemGbak(const std::string& pMensagem) {
    return pMensagem.empty() ? "" : " Mensagem do GBAK: \"" + pMensagem + "\".";
}

// How a killed or stopped tool ended, after the texts of its output.
std::string ComMotivo(const std::string& pTexto, const std::string& pMotivo) {
    return pMotivo.empty() ? pTexto : pTexto + CR + pMotivo;
}

}  // namespace

bool TProcessosBO::ExecutaFerramenta(const TComando& pComando, const std::string& pSaida,
                                     const TCallBackSaida_ExecComando& pCallbackSaida, std::string& pMotivo,
                                     TDescritorArquivo& pCaptura) {
    ApagaSeExiste(pSaida);
    TResultadoExecucao resultado;
    const TControleExecucao controle{vTempoLimite, vCancelamento};
    const bool sucesso = TFuncoes::get()->ExecComandoECapturaSaida(pComando, pCallbackSaida, pSaida, controle,
                                                                   &resultado, &pCaptura);
    vParadoPeloServico = resultado.Fim == TFimExecucao::EncerradoPelaParada || resultado.Fim == TFimExecucao::Bloqueado;
    pMotivo = sucesso || resultado.Fim == TFimExecucao::CodigoSaida ? "" : resultado.Motivo;
    return sucesso;
}

void TProcessosBO::ExecutaOuFalha(const TComando& pComando, const std::string& pSaida,
                                  const TCallBackSaida_ExecComando& pCallbackSaida, const std::string& pFalha,
                                  const std::function<std::string()>& pPeloVeredicto, const std::string& pSemVeredicto) {
    std::string motivo;
    TDescritorArquivo captura;
    if (ExecutaFerramenta(pComando, pSaida, pCallbackSaida, motivo, captura)) return;
    // The tool's messages may stand anywhere in its output (gbak's service
    // manager form prints one more closing line than its remote form): the
    // verdict reads all of it; the message quotes the end. Both read the
    // file the runner created, never the name: members of the server's
    // group may have renamed a link to any file this service can read over
    // it while the tool ran, and its lines would go to the log, the run and
    // the service database.
    const std::string linhas = TFuncoes::RetornaUltimasLinhasArquivo(captura, 5);
    AplicaVeredicto(VeredictoArquivoSaida(captura, vTipoProcesso));
    // The capture stays for diagnosis (the message quotes only its end):
    // the run's clean-up or the daily clean-up removes it, and another
    // attempt of the step writes it anew.
    const std::string veredicto = pPeloVeredicto();
    throw Exception(ComMotivo(pFalha + CR + (veredicto.empty() ? pSemVeredicto + CR + linhas : veredicto), motivo));
}

bool TProcessosBO::ProgramaDaFerramenta(const std::string& pFerramenta, const std::string& pCaminho,
                                        std::string& pExecutavel) {
    // A path that is not absolute names no file this service would run (it
    // looks for no program in its current folder or PATH; a Windows path
    // such as C:\...\gbak.exe is one): not found, as a path with nothing
    // at it.
    const bool semCaminho = CaminhoGbak().empty() || !pCaminho.starts_with('/');
    const TProgramaConfiavel programa = semCaminho ? TProgramaConfiavel{} : VerificaProgramaConfiavel(pCaminho);
    switch (programa.Situacao) {
        case TProgramaConfiavel::TSituacao::Aceito:
            pExecutavel = programa.Caminho;
            return true;
        case TProgramaConfiavel::TSituacao::Ausente:
            return Falha("Biblioteca " + pFerramenta +
                         " não encontrada no caminho configurado. Verifique nas configurações do sistema." + CR +
                         pCaminho);
        case TProgramaConfiavel::TSituacao::Recusado:
            break;
    }
    return Falha("O programa " + pFerramenta + " configurado não foi executado por não ser seguro: " +
                 pCaminho + CR + "Motivo: " + programa.Motivo +
                 ". Verifique nas configurações do sistema e as permissões do programa e de suas pastas.");
}

bool TProcessosBO::RealizaVerificacao(TExecucaoBackup* pExecucaoBackup,
                                      const TCallBackSaida_ExecComando& pCallbackSaida_ExecComando) {
    vTipoProcesso = TTipoProcesso::tpVerificacao;
    vUltimoErro.clear();
    TPlanoBackup* plano = pExecucaoBackup ? pExecucaoBackup->Backup() : nullptr;
    if (!plano) return Falha("ID backup inválido. Não foi possível carregar os dados do backup.");
    try {
        Atividade(plano->ID, TStatusExecucao::seBackup, "Iniciando processo de verificação GFIX.",
                  TTipoAcao::taInicio);
        const std::string tmp = PastaTMP();
        // A run that test-restores its backup needs the server in the work
        // folder: a folder it cannot use fails before any tool runs.
        if (!PreparaPasta(tmp, false, plano->RealizaRestore))
            return FalhaPasta("Falha ao criar diretório temporário: " + tmp);
        if (!NomeSimples(pExecucaoBackup->NomeBackup))
            return Falha("Nome do arquivo de backup inválido: " + Aspas(pExecucaoBackup->NomeBackup) + ".");
        if (!BancoExisteNestaMaquina(plano->Origem)) {
            LogArquivo().Debug(this, "Testando se banco existe e está funcional por uma conexão com o Firebird.");
            if (!VerificaConexaoBanco(plano))
                return Falha("O arquivo de banco de dados, " + Aspas(plano->Origem) + "," +
                             " não foi encontrado no caminho configurado. Verifique nas configurações do sistema.");
        }
        std::string gfix;
        if (!ProgramaDaFerramenta("GFIX", CaminhoGfix(), gfix)) return false;
        const std::string saida = tmp + PrefixoSaidaGfix + IdentificadorDoNome(pExecucaoBackup->NomeBackup) + ".tmp";
        const TComando comando = ComandoGfix(gfix, LoginFerramenta(*plano));
        LogArquivo().Debug(this, "Comando GFIX: " + TextoComando(comando));
        const std::string arquivo = "O arquivo " + Aspas(plano->Origem);
        ExecutaOuFalha(
            comando, saida, pCallbackSaida_ExecComando, "Não foi possível realizar a verificação de dados (GFIX).",
            [&] {
                return !vMotivoAberturaBanco.empty() ? arquivo + NaoAberto(vMotivoAberturaBanco)
                       : vArquivoBancoIndisponivel   ? arquivo + " está sendo utilizado por outro aplicativo/processo."
                                                     : "";
            },
            SemInformacoesDoBanco);
        Atividade(plano->ID, TStatusExecucao::seBackup, "Processo de verificação GFIX concluído.",
                  TTipoAcao::taConclusao);
        LogArquivo().Debug(this, "Processo de backup GFIX concluído.");
        ApagaSeExiste(saida);
        return true;
    } catch (const std::exception& E) {
        if (Interrompido()) return Interrompe("Processo de verificação GFIX");
        Falha(std::string("Falha no processo de verificação GFIX. Motivo: ") + E.what());
        AtividadeFalha(plano->ID, TStatusExecucao::seBackup, vUltimoErro);
        return false;
    }
}

bool TProcessosBO::RealizaBackup(TExecucaoBackup* pExecucaoBackup,
                                 const TCallBackSaida_ExecComando& pCallbackSaida_ExecComando) {
    vTipoProcesso = TTipoProcesso::tpBackup;
    vUltimoErro.clear();
    TPlanoBackup* plano = pExecucaoBackup ? pExecucaoBackup->Backup() : nullptr;
    if (!plano) return Falha("ID backup inválido. Não foi possível carregar os dados do backup.");
    for (int falhas = 0;;) {
        vUltimoErro.clear();
        std::string fbk;  // this attempt's .FBK, once its name is known
        try {
            const std::string inicio = "Iniciando processo de backup GBAK. Tentativa: " + std::to_string(falhas) + ".";
            Atividade(plano->ID, TStatusExecucao::seBackup, inicio, TTipoAcao::taInicio);
            LogArquivo().Debug(this, inicio);
            const std::string tmp = PastaTMP();
            bool servidorEscreve = false;
            if (!PreparaPasta(tmp, false, plano->RealizaRestore, &servidorEscreve))
                return FalhaPasta("Falha ao criar diretório temporário: " + tmp);
            if (!NomeSimples(pExecucaoBackup->NomeBackup))
                return Falha("Nome do arquivo de backup inválido: " + Aspas(pExecucaoBackup->NomeBackup) + ".");
            fbk = tmp + std::filesystem::path(pExecucaoBackup->NomeBackup).replace_extension(".FBK").string();
            // gbak (the server, for a local database) opens the name as it
            // finds it: it would follow a link out of the work folder or wait
            // for ever on a FIFO. Whatever stands there goes, not only a file.
            if (NomeTrabalhoOcupado(fbk)) {
                LogArquivo().Debug(this, "Deletando arquivo de backup antigo (.FBK)");
                std::filesystem::remove(fbk);
            }
            std::string gbak;
            if (!ProgramaDaFerramenta("GBAK", CaminhoGbak(), gbak)) return false;
            const std::string saida =
                tmp + PrefixoSaidaGbakBackup + IdentificadorDoNome(pExecucaoBackup->NomeBackup) + ".tmp";
            TComando comando = ComandoGbakBackup(gbak, LoginFerramenta(*plano), fbk, servidorEscreve);
            const bool peloServidor = GbakPeloServidor(comando);
            // Through the remote protocol gbak runs here, as the service's
            // user: it writes into the file this process makes at the name,
            // so nothing planted there since (a link to a file of the
            // service elsewhere) ever receives the backup.
            TDescritorArquivo gravado;
            if (!peloServidor) {
                TArquivoRegular novo = CriaArquivoNovo(fbk, O_RDWR, 0600);
                if (!novo.Aberto())
                    throw Exception("Não foi possível criar o arquivo de backup (.FBK) " + fbk + ": " + novo.Motivo());
                gravado = std::move(novo.Arquivo);
                comando.DescritorSaida = gravado.Descritor();
            }
            LogArquivo().Debug(this, "Comando GBAK (Backup): " + TextoComando(comando));
            const std::string banco = "O arquivo de banco de dados, " + Aspas(plano->Origem);
            ExecutaOuFalha(
                comando, saida, pCallbackSaida_ExecComando,
                "Não foi possível realizar o backup do banco de dados (GBAK).",
                [&] {
                    const std::string mensagem = MensagemGbak(vMensagemBanco);
                    return vArquivoBancoInvalido           ? banco + ", não é um banco de dados válido." + mensagem
                           : vArquivoBancoCorrompido       ? banco + ", está corrompido." + mensagem
                           : vArquivoBackupIndisponivel    ? BackupNaoCriado(fbk, tmp, peloServidor)
                           : !vMotivoAberturaBanco.empty() ? banco + "," + NaoAberto(vMotivoAberturaBanco)
                           : vArquivoBancoIndisponivel ? banco + ", está sendo utilizado por outro aplicativo/processo."
                                                       : "";
                },
                SemInformacoesDoBanco);
            RetemBackup(fbk, peloServidor, std::move(gravado));
            Atividade(plano->ID, TStatusExecucao::seBackup, "Processo de backup GBAK concluído.",
                      TTipoAcao::taConclusao);
            LogArquivo().Debug(this, "Processo de backup GBAK concluído.");
            ApagaSeExiste(saida);
            return true;
        } catch (const std::exception& E) {
            ++falhas;
            // What a failed gbak left (a part of the ERP data, or all of it
            // when a later check failed) goes at once; another attempt
            // writes it anew.
            if (!fbk.empty()) ApagaSeExiste(fbk);
            // A stopped service must not start gbak anew.
            if (Interrompido()) return Interrompe("Processo de backup GBAK");
            Falha("Falha no processo de backup GBAK. Tentativa: " + std::to_string(falhas) + ". Motivo: " + E.what());
            // A corrupt database will not mend by trying again.
            if (vArquivoBancoCorrompido || falhas >= TentativasBackup) {
                AtividadeFalha(plano->ID, TStatusExecucao::seBackup, vUltimoErro);
                return false;
            }
        }
    }
}

bool TProcessosBO::RealizaRestore(TExecucaoRestore* pExecucaoRestore,
                                  const TCallBackSaida_ExecComando& pCallbackSaida_ExecComando,
                                  bool pRestoreTemporario) {
    const bool sucesso = RestauraBanco(pExecucaoRestore, pCallbackSaida_ExecComando, pRestoreTemporario);
    if (!sucesso && pRestoreTemporario) DescartaRestoreTemporario(pExecucaoRestore);
    return sucesso;
}

void TProcessosBO::DescartaRestoreTemporario(const TExecucaoRestore* pExecucaoRestore) {
    if (!pExecucaoRestore) return;
    try {
        const std::string tmp = PastaTMP();
        for (const std::string& nome : {pExecucaoRestore->NomeBanco, pExecucaoRestore->NomeBackup})
            if (NomeSimples(nome)) ApagaSeExiste(tmp + nome);
    } catch (const std::exception& E) {
        LogArquivo().Erro(this, std::string("Falha ao limpar arquivos execução restore da pasta temporária: ") +
                                    E.what());
    }
}

bool TProcessosBO::RestauraBanco(TExecucaoRestore* pExecucaoRestore,
                                 const TCallBackSaida_ExecComando& pCallbackSaida_ExecComando,
                                 bool pRestoreTemporario) {
    vTipoProcesso = TTipoProcesso::tpRestore;
    vUltimoErro.clear();
    if (!pExecucaoRestore) return Falha("ID backup inválido. Não foi possível carregar os dados do backup.");
    const int32_t idBackup = pExecucaoRestore->ID_Backup;
    try {
        Atividade(idBackup, TStatusExecucao::seBackup, "Iniciando processo de restauração GBAK.", TTipoAcao::taInicio);
        LogArquivo().Debug(this, "Iniciando processo de restauração GBAK.");
        const std::string pasta = pRestoreTemporario ? PastaTMP() : PastaRestore();
        // The server creates the restored database there: a folder it
        // cannot use fails before gbak runs.
        if (!PreparaPasta(pasta, true, true)) return FalhaPasta("Falha ao criar diretório de restauração: " + pasta);
        // The text names the name that is refused: the backup's or the restored database's.
        if (!NomeSimples(pExecucaoRestore->NomeBackup))
            return Falha("Nome do arquivo de backup inválido: " + Aspas(pExecucaoRestore->NomeBackup) + ".");
        if (!NomeSimples(pExecucaoRestore->NomeBanco))
            return Falha("Nome do arquivo de banco de dados restaurado inválido: " +
                         Aspas(pExecucaoRestore->NomeBanco) + ".");
        const std::string arquivo = pasta + pExecucaoRestore->NomeBackup;
        if (!ExisteArquivoFerramenta(arquivo)) return Falha("Arquivo do backup não foi encontrado: " + arquivo);
        ConfereBackupRetido(arquivo);
        const std::string destino = pasta + pExecucaoRestore->NomeBanco;
        // As for the backup: whatever stands at the name goes first.
        if (NomeTrabalhoOcupado(destino)) {
            LogArquivo().Debug(this, "Deletando arquivo de restauração antigo: " + destino);
            std::filesystem::remove(destino);
        }
        const std::unique_ptr<TPlanoBackup> plano = vBackupDAO->Retorna(TCondicao(" ID = " + std::to_string(idBackup)));
        if (!plano) return Falha("ID backup inválido. Não foi possível carregar os dados do backup.");
        std::string gbak;
        if (!ProgramaDaFerramenta("GBAK", CaminhoGbak(), gbak)) return false;
        const std::string saida =
            pasta + PrefixoSaidaGbakRestore + IdentificadorDoNome(pExecucaoRestore->NomeBanco) + ".tmp";
        // So the server restores through its service manager, reading the
        // backup itself (with its own rights, never the service's): a file
        // this process wrote is handed to it first.
        EntregaArquivoAoServidor(arquivo);
        const TComando comando = ComandoGbakRestore(gbak, LoginFerramenta(*plano), arquivo, destino, true);
        LogArquivo().Debug(this, "Comando GBAK (Restore): " + TextoComando(comando));
        ExecutaOuFalha(
            comando, saida, pCallbackSaida_ExecComando, "Não foi possível realizar o restore do banco de dados (GBAK).",
            [&] {
                return vArquivoBackupIndisponivel ? "O arquivo de bakcup, " + Aspas(pExecucaoRestore->NomeBackup) +
                                                        ", está sendo utilizado por outro aplicativo/processo."
                                                  : std::string();
            },
            "Não foi possível obter informações sobre o backup.");
        ConfereBackupRetido(arquivo);
        Atividade(idBackup, TStatusExecucao::seBackup, "Processo de restauração GBAK concluído.",
                  TTipoAcao::taConclusao);
        LogArquivo().Debug(this, "Processo de restauração GBAK concluído.");
        ApagaSeExiste(saida);
        return true;
    } catch (const std::exception& E) {
        if (Interrompido()) return Interrompe("Processo de restauração GBAK");
        Falha(std::string("Falha no processo de restauração GBAK. Motivo: ") + E.what());
        AtividadeFalha(idBackup, TStatusExecucao::seBackup, vUltimoErro);
        return false;
    }
}

}  // namespace tv
