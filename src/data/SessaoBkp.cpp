/*
 * Holds the process's shared session: a settings snapshot, the current user with its permissions,
 * and the list of backup runs read from the database. Settings rows pass through a key table that
 * turns text into typed record fields. vTravaCarga serializes loads and changes of the settings
 * and is always taken before vTrava, which guards the state in memory and is released while
 * settings are read from the database. The run list locks that same vTrava, so code already
 * holding it must not call the list's methods. Readers receive copies, and each new snapshot or
 * list is built in full before it is installed.
 */
#include "data/SessaoBkp.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <variant>

#include "data/bo/UsuarioBO.h"
#include "data/dao/ConexaoDados.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "data/dao/ExecucaoDAO.h"
#include "foundation/LogArquivo.h"
#include "platform/Excecao.h"
#include "platform/PastaAplicacao.h"
#include "platform/SqlConexao.h"
#include "platform/Texto.h"

namespace tv {

namespace {

using R = TConfiguracoesRecord;

// How a key's text becomes its field.
enum class TRegra { Um, S, Texto, Inteiro, Data };
// Which operation knows a key: the loader, setConfiguracoes, or both.
enum class TUso { Ambos, SoCarga, SoAlteracao };

// One row ties a key to the record member it fills. The member type in Campo must match Regra:
// bool for Um and S, string for Texto, int32_t for Inteiro, TDateTime for Data. Aplica reads it
// with std::get, which throws on a mismatch. Padrao matters only to Inteiro.
struct TChave {
    const char* Nome;
    TRegra Regra;
    std::variant<bool R::*, std::string R::*, int32_t R::*, TDateTime R::*> Campo;
    int32_t Padrao = 0;
    TUso Uso = TUso::Ambos;
};

// Built on the first call and shared afterwards; the language makes that initialization safe
// between threads. A new setting needs a row here, otherwise AplicaConfiguracao answers false for
// its key.
const std::vector<TChave>& Chaves() {
    static const std::vector<TChave> chaves = {
        {"UPLOADHTTP", TRegra::Um, &R::UploadHTTP},
        {"ALERTAESPACO", TRegra::Um, &R::AlertaEspaco},
        {"CIENCIAFALHA", TRegra::Um, &R::CienciaFalha},
        {"EMAIL_CRIPTOGRAFIATLS", TRegra::Um, &R::Email_UsaTLS},
        {"EMAIL_CRIPTOGRAFIASSL", TRegra::Um, &R::Email_UsaSSL},
        {"ALERTATEMPOUPQVX", TRegra::Um, &R::AlertaTempoUpQVX},
        {"ENVIAEMAILSUCESSO", TRegra::Um, &R::EnviaEmailSucesso},
        {"INICIARCOMWINDOWS", TRegra::Um, &R::IniciarComWindows},
        {"ENVIAEMAILNOTIFICACAO", TRegra::Um, &R::EnviaEmailNotificacao},
        {"EXCLUIBKPANTIGOESPACO", TRegra::Um, &R::ExcluiBksAntigoEspaco},
        {"ALERTAELIMINARBKPANTIGO", TRegra::Um, &R::AlertaEliminarBkpAntigo},
        {"ALERTABKPPARALISADOCICLO", TRegra::Um, &R::AlertaBkpParalisadoCiclo},
        {"BACKUPUSUARIOSDESCONECTADOS", TRegra::Um, &R::BackupUsuariosDesconectados},
        {"ATUALIZA_FERIADO_NACIONAL", TRegra::Um, &R::AtualizaFeriadoNacional},
        {"PERMITE_BKP_FERIADO", TRegra::Um, &R::PermiteBkpFeriado},
        {"URLQVXCLOUD", TRegra::Texto, &R::URLQVXCLOUD},
        {"ENDERECOFTP", TRegra::Texto, &R::EnderecoFTP},
        {"EMAIL_SENHA", TRegra::Texto, &R::Email_Senha},
        {"CAMINHOGBAK", TRegra::Texto, &R::CaminhoGBAK},
        {"DIRETORIOTMP", TRegra::Texto, &R::DiretorioTMP},
        {"EMAIL_USUARIO", TRegra::Texto, &R::Email_Usuario},
        {"EMAIL_RESTAURACAO", TRegra::Texto, &R::Email_Recuperacao},
        {"EMAIL_SERVIDORSMTP", TRegra::Texto, &R::Email_ServidorSMTP},
        {"URLHISTORICOVERSAO", TRegra::Texto, &R::UrlHistoricoVersao},
        {"EMAIL_NOMEREMETENTE", TRegra::Texto, &R::Email_NomeRemetente},
        {"EMAIL_EMAILREMENTE", TRegra::Texto, &R::Email_EmailRemetente},
        {"PORTAFTP", TRegra::Inteiro, &R::PortaFTP, 0},
        {"TEMPOUPQVX", TRegra::Inteiro, &R::TempoUpQVX, 0},
        {"EMAIL_PORTA", TRegra::Inteiro, &R::Email_Porta, 587},
        {"PERCENTUALESPACO", TRegra::Inteiro, &R::PercentualEspaco, 10},
        {"DATASINCVERSAO", TRegra::Data, &R::DataSincVersao, 0, TUso::SoCarga},
        {"UTILIZAPROXY", TRegra::S, &R::UsaProxy, 0, TUso::SoAlteracao},
        {"AUTENTICACAOPROXY", TRegra::S, &R::AutenticacaoProxy, 0, TUso::SoAlteracao},
        {"ENDERECOPROXY", TRegra::Texto, &R::EnderecoProxy, 0, TUso::SoAlteracao},
        {"USUARIOPROXY", TRegra::Texto, &R::UsuarioProxy, 0, TUso::SoAlteracao},
        {"SENHAPROXY", TRegra::Texto, &R::SenhaProxy, 0, TUso::SoAlteracao},
    };
    return chaves;
}

// A whole number (leading blanks and a sign allowed, nothing after it) that
// fits 32 bits.
bool LeInteiro(std::string_view pTexto, int32_t& pValor) {
    const auto inicio = pTexto.find_first_not_of(" \t");
    if (inicio == std::string_view::npos) return false;
    pTexto.remove_prefix(inicio);
    // from_chars accepts a minus but no plus, so a leading plus is dropped first. It stays when a
    // minus follows, so "+-5" is refused instead of being read as -5, and a lone "+" is refused
    // too.
    if (pTexto.size() > 1 && pTexto[0] == '+' && pTexto[1] != '-') pTexto.remove_prefix(1);
    // A number beyond 32 bits comes back as an error, and leftover text shows as fim short of the
    // end. For "12x" the result is false although pValor already holds 12, so callers must test
    // the result before using the value.
    const auto [fim, erro] = std::from_chars(pTexto.data(), pTexto.data() + pTexto.size(), pValor);
    return erro == std::errc() && fim == pTexto.data() + pTexto.size();
}

// Unreadable text is not reported: the field gets a fallback value. The flags compare the exact
// text, so under Um only "1" is true, and "S" or " 1" give false.
void Aplica(R& pRegistro, const TChave& pChave, const std::string& pValor) {
    switch (pChave.Regra) {
        case TRegra::Um: pRegistro.*std::get<bool R::*>(pChave.Campo) = pValor == "1"; break;
        case TRegra::S: pRegistro.*std::get<bool R::*>(pChave.Campo) = pValor == "S"; break;
        case TRegra::Texto: pRegistro.*std::get<std::string R::*>(pChave.Campo) = pValor; break;
        case TRegra::Inteiro: {
            int32_t valor = 0;
            // EMAIL_PORTA with " +25" stores 25; with "abc", an empty text or "99999999999" it
            // stores its default, 587.
            pRegistro.*std::get<int32_t R::*>(pChave.Campo) = LeInteiro(pValor, valor) ? valor : pChave.Padrao;
            break;
        }
        case TRegra::Data: {
            TDateTime data = 0;
            pRegistro.*std::get<TDateTime R::*>(pChave.Campo) = TryStrToDate(pValor, data) ? data : 0;
            break;
        }
    }
}

bool EmExecucao(TStatusExecucao pStatus) {
    return pStatus == TStatusExecucao::seBackup || pStatus == TStatusExecucao::seCompactacao ||
           pStatus == TStatusExecucao::seCriptografia;
}

// An empty list contains nothing, so a filter given an empty status array selects no entries
// rather than all of them.
template <class V>
bool Contem(const std::vector<V>& pValores, V pValor) {
    return std::find(pValores.begin(), pValores.end(), pValor) != pValores.end();
}

// The index of the first entry that passes; -1 when none.
template <class F>
int IndiceEm(const std::vector<TInfoExecucaoBackup>& pItens, F pPassa) {
    const auto item = std::find_if(pItens.begin(), pItens.end(), pPassa);
    return item == pItens.end() ? -1 : static_cast<int>(item - pItens.begin());
}

// Applies one settings key to a snapshot. The loader (pAlteracao false)
// knows DATASINCVERSAO; setConfiguracoes (true) knows the PARALOGIN proxy
// keys instead. False for a key the operation does not know.
bool AplicaConfiguracao(TConfiguracoesRecord& pRegistro, const std::string& pNome, const std::string& pValor,
                        bool pAlteracao) {
    for (const TChave& chave : Chaves()) {
        if (pNome != chave.Nome) continue;
        // Refuses the use that belongs to the opposite operation; Ambos passes in both.
        // DATASINCVERSAO is therefore refused when pAlteracao is true, and UTILIZAPROXY when it is
        // false.
        if (chave.Uso == (pAlteracao ? TUso::SoCarga : TUso::SoAlteracao)) return false;
        Aplica(pRegistro, chave, pValor);
        return true;
    }
    return false;
}

}  // namespace

// ---- TInfoExecucaoBackupList ------------------------------------------------

TInfoExecucaoBackupList::TInfoExecucaoBackupList()
    : vTravaPropria(std::make_unique<std::mutex>()), vTrava(vTravaPropria.get()) {}

// A list built this way owns its mutex, so a filtered result is locked independently of the list
// it came from.
TInfoExecucaoBackupList::TInfoExecucaoBackupList(std::vector<TInfoExecucaoBackup> pItens)
    : TInfoExecucaoBackupList() {
    vItens = std::move(pItens);
}

// The copy is made under the lock, so the caller can walk it while another thread replaces the
// content.
std::vector<TInfoExecucaoBackup> TInfoExecucaoBackupList::Itens() const {
    std::lock_guard trava(*vTrava);
    return vItens;
}

int TInfoExecucaoBackupList::Count() const {
    std::lock_guard trava(*vTrava);
    return static_cast<int>(vItens.size());
}

// Readings may finish out of order, so the highest number wins: once reading 6 is installed, a
// late reading 5 is dropped. The swap leaves the old entries in the parameter, which outlives the
// lock guard, so they are freed after the mutex is released.
void TInfoExecucaoBackupList::SubstituiPorLeitura(std::vector<TInfoExecucaoBackup> pItens, std::uint64_t pLeitura) {
    std::lock_guard trava(*vTrava);
    if (pLeitura < vLeituraInstalada) return;
    vLeituraInstalada = pLeitura;
    vItens.swap(pItens);
}

int TInfoExecucaoBackupList::CountOfBackupsEmExecucao() const {
    std::lock_guard trava(*vTrava);
    return static_cast<int>(std::count_if(vItens.begin(), vItens.end(),
                                          [](const TInfoExecucaoBackup& i) { return EmExecucao(i.Status); }));
}

int TInfoExecucaoBackupList::CountOfBackupsEmTransferencia() const {
    std::lock_guard trava(*vTrava);
    return static_cast<int>(std::count_if(vItens.begin(), vItens.end(), [](const TInfoExecucaoBackup& i) {
        return i.Status_Transf == TStatusTransferencia::stEmTransferencia;
    }));
}

// The predicate runs with the lock held and must not call a locking method of this list, since
// std::mutex is not recursive. The entries are copied, so later changes here do not reach the
// result.
template <class F>
std::unique_ptr<TInfoExecucaoBackupList> TInfoExecucaoBackupList::Filtra(F pPassa) const {
    std::lock_guard trava(*vTrava);
    std::vector<TInfoExecucaoBackup> itens;
    std::copy_if(vItens.begin(), vItens.end(), std::back_inserter(itens), pPassa);
    return std::make_unique<TInfoExecucaoBackupList>(std::move(itens));
}

// The index describes the content at the moment of the search; another thread may replace the list
// before the caller uses it.
template <class F>
int TInfoExecucaoBackupList::Indice(F pPassa) const {
    std::lock_guard trava(*vTrava);
    return IndiceEm(vItens, pPassa);
}

std::unique_ptr<TInfoExecucaoBackupList> TInfoExecucaoBackupList::ItemsByStatusExecucao(
    const std::vector<TStatusExecucao>& pStatus_Array) const {
    return Filtra([&](const TInfoExecucaoBackup& i) { return Contem(pStatus_Array, i.Status); });
}

std::unique_ptr<TInfoExecucaoBackupList> TInfoExecucaoBackupList::ItemsByStatusTransferencia(
    const std::vector<TStatusTransferencia>& pStatus_Transf_Array) const {
    return Filtra([&](const TInfoExecucaoBackup& i) { return Contem(pStatus_Transf_Array, i.Status_Transf); });
}

std::unique_ptr<TInfoExecucaoBackupList> TInfoExecucaoBackupList::ItemsByStatus(
    const std::vector<TStatusExecucao>& pStatus_Array,
    const std::vector<TStatusTransferencia>& pStatus_Transf_Array) const {
    return Filtra([&](const TInfoExecucaoBackup& i) {
        return Contem(pStatus_Array, i.Status) && Contem(pStatus_Transf_Array, i.Status_Transf);
    });
}

int TInfoExecucaoBackupList::CustomIndexOf(const TInfoExecucaoBackup& pInfoExecucaoBackup) const {
    return CustomIndexOf(pInfoExecucaoBackup.ID_Backup, pInfoExecucaoBackup.Origem_Backup);
}

int TInfoExecucaoBackupList::CustomIndexOf(TTipoExecucaoBackup pTipoExecucaoBackup) const {
    return Indice([&](const TInfoExecucaoBackup& i) { return i.TipoExecucaoBackup == pTipoExecucaoBackup; });
}

// A match by ID anywhere wins over a match by origin, which is only the fallback. With entries (7,
// "/a") and (9, "/b"), searching (9, "/a") gives 1, while (5, "/a") gives 0. A blank origin skips
// the fallback, so it cannot match entries whose origin is empty.
int TInfoExecucaoBackupList::CustomIndexOf(int32_t pID_Backup, const std::string& pOrigem_Backup) const {
    const std::string origem = Apara(pOrigem_Backup);
    // Both searches on the same content.
    std::lock_guard trava(*vTrava);
    // IndiceEm is called directly because Indice would lock the mutex already held here.
    const int indice = IndiceEm(vItens, [&](const TInfoExecucaoBackup& i) { return i.ID_Backup == pID_Backup; });
    if (indice >= 0 || origem.empty()) return indice;
    return IndiceEm(vItens, [&](const TInfoExecucaoBackup& i) { return Apara(i.Origem_Backup) == origem; });
}

int TInfoExecucaoBackupList::CustomIndexOf(int32_t pID_Backup, int32_t pID_Agendamento) const {
    return Indice([&](const TInfoExecucaoBackup& i) {
        return i.ID_Backup == pID_Backup && i.ID_Agendamento == pID_Agendamento;
    });
}

// ---- TSessaoBkp -------------------------------------------------------------

TSessaoBkp& TSessaoBkp::get() {
    static TSessaoBkp* sessao = new TSessaoBkp();  // lives until the process ends
    return *sessao;
}

// The list borrows the session's mutex instead of creating its own, so vTrava must be constructed
// before it is used through the list.
TSessaoBkp::TSessaoBkp() : vInfoExecucoesBackup(vTrava) {}

TSessaoBkp::~TSessaoBkp() = default;

// Works on its own copy of the base, so an exception halfway leaves the session untouched. Fields
// whose keys have no row keep the base's value. Without any row the base returns unchanged and
// pAchou is false.
TConfiguracoesRecord TSessaoBkp::LeConfiguracoes(TSQLConnection* pConexao, TConfiguracoesRecord pBase,
                                                 bool& pAchou) {
    TConfiguracoesDAO configuracoesDAO(pConexao);
    const TListaObjetos<TConfiguracoes> linhas = configuracoesDAO.RetornaConfiguracoes();
    pAchou = !linhas.empty();
    if (!pAchou) return pBase;
    for (const auto& linha : linhas) AplicaConfiguracao(pBase, linha->Nome, linha->Valor, false);

    TParaLoginDAO paraLoginDAO(pConexao);
    // The proxy fields come from this record because the key table refuses the proxy keys during a
    // load. When no record is found, they keep the base's values.
    if (const std::unique_ptr<TParalogin> paralogin = paraLoginDAO.Retorna(TCondicao())) {
        pBase.UsaProxy = paralogin->Utilizaproxy == "S";
        pBase.EnderecoProxy = paralogin->Proxy;
        pBase.PortaProxy = paralogin->Portaproxy;
        pBase.AutenticacaoProxy = paralogin->Autenticacaoproxy == "S";
        pBase.UsuarioProxy = paralogin->Usuarioproxy;
        pBase.SenhaProxy = paralogin->Senhaproxy;
    }
    pBase.Loaded = true;
    return pBase;
}

// The caller must hold vTravaCarga and must not hold vTrava. The first lock keeps setConfiguracoes
// and RecarregaDados from changing the settings between the copy of the base and the store, which
// would otherwise overwrite their change.
bool TSessaoBkp::Carrega(TSQLConnection* pConexao) {
    TConfiguracoesRecord base;
    {
        std::lock_guard trava(vTrava);
        base = vConfiguracoes;
    }
    bool achou = false;
    TConfiguracoesRecord lido = LeConfiguracoes(pConexao, base, achou);
    if (!achou) return false;
    std::lock_guard trava(vTrava);
    vConfiguracoes = lido;
    return true;
}

// Reads again even when a snapshot is already loaded. False means the table had no rows and the
// previous snapshot remains.
bool TSessaoBkp::CarregaConfiguracoes(TSQLConnection* pConexao) {
    std::lock_guard carga(vTravaCarga);
    return Carrega(pConexao);
}

TConfiguracoesRecord TSessaoBkp::getConfiguracoes(TSQLConnection* pConexao) {
    {
        std::lock_guard trava(vTrava);
        if (vConfiguracoes.Loaded) return vConfiguracoes;
    }
    std::lock_guard carga(vTravaCarga);
    {
        // Another reader may have loaded it while this one waited.
        std::lock_guard trava(vTrava);
        if (vConfiguracoes.Loaded) return vConfiguracoes;
    }
    // The result is not needed: with no rows, Loaded stays false, the current values are returned
    // and the next call tries the database again.
    Carrega(pConexao);
    std::lock_guard trava(vTrava);
    return vConfiguracoes;
}

void TSessaoBkp::RecarregaDados() {
    // Declared before the locks so that it is destroyed after them: the old company object is
    // freed with both mutexes already released.
    std::unique_ptr<TEmpresa> empresa;
    std::lock_guard carga(vTravaCarga);
    std::lock_guard trava(vTrava);
    // Only the mark is cleared. The values remain and serve as the base for the next load.
    vConfiguracoes.Loaded = false;
    empresa = std::move(vEmpresa);
}

// Changes the snapshot in memory only. Taking vTravaCarga makes it wait for a load in progress,
// whose store would otherwise erase this change. A key the table refuses leaves everything as it
// was.
void TSessaoBkp::setConfiguracoes(const std::string& pNome, const std::string& pValor) {
    std::lock_guard carga(vTravaCarga);
    std::lock_guard trava(vTrava);
    AplicaConfiguracao(vConfiguracoes, pNome, pValor, true);
}

// The result ends in a slash, as DiretorioRestore relies on: "/dados/tmp" becomes "/dados/tmp/",
// and the restore folder "/dados/tmp/Restore/". A blank setting falls back to TMP under the
// application folder.
std::string TSessaoBkp::DiretorioTMP(TSQLConnection* pConexao) {
    const std::string pasta = getConfiguracoes(pConexao).DiretorioTMP;
    if (Apara(pasta).empty()) return PastaAplicacao() + "TMP/";
    return pasta.ends_with('/') ? pasta : pasta + "/";
}

std::string TSessaoBkp::DiretorioRestore(TSQLConnection* pConexao) { return DiretorioTMP(pConexao) + "Restore/"; }

bool TSessaoBkp::SincronizaDadosSessaoCompartilhada(TSQLConnection* pConexao) {
    // Numbered before the read starts, so SubstituiPorLeitura can tell which of two overlapping
    // calls began later.
    const std::uint64_t leitura = ++vLeituras;
    std::unique_ptr<TListaObjetos<TExecucaoBackup>> execucoes;
    try {
        std::unique_ptr<TSQLConnection> conexao = pConexao ? pConexao->CloneConnection() : NovaConexaoServico();
        if (!conexao) throw Exception("Nenhum banco de dados de serviço registrado.");
        if (!conexao->Connected()) conexao->Open();
        // One picture of the table: a statement in read committed may see a
        // run leave the backup stage and miss the run that entered it in the
        // same transaction, and the gate would read none.
        conexao->StartTransaction(TTransIsolationLevel::xilREPEATABLEREAD, true);
        TExecucaoBackupDAO execucaoDAO(conexao.get());
        execucoes = execucaoDAO.RetornaLista("STATUS IN (1, 2, 3, 4, 5, 8)  ORDER BY ID");
        conexao->Commit();
    } catch (const std::exception& E) {
        // A failed read leaves the list as it was; replacing it with an empty one would make
        // running backups seem finished.
        LogArquivo().Erro(this, std::string("Não foi possível sincronizar os dados da sessão compartilhada. Motivo: ") +
                                    E.what());
        return false;
    }

    std::vector<TInfoExecucaoBackup> itens;
    if (execucoes) {
        for (const auto& execucao : *execucoes) {
            TInfoExecucaoBackup info;
            info.TipoExecucaoBackup = TTipoExecucaoBackup::ebAgendado;
            info.ID_Backup = execucao->ID_Backup;
            info.ID_Agendamento = execucao->ID_Agendamento;
            info.Inicio = execucao->Inicio;
            info.Status = execucao->Status;
            info.Status_Transf = execucao->Status_Transf;
            // A plan that fails to load costs only the origin. The run stays in the list, so it is
            // still counted and can be found by ID.
            try {
                if (const TPlanoBackup* plano = execucao->Backup()) info.Origem_Backup = plano->Origem;
            } catch (const std::exception& E) {
                LogArquivo().Erro(this, "Não foi possível carregar o plano do backup ID: " +
                                            std::to_string(execucao->ID_Backup) + ". Motivo: " + E.what());
            }
            itens.push_back(std::move(info));
        }
    }
    vInfoExecucoesBackup.SubstituiPorLeitura(std::move(itens), leitura);
    return true;
}

// The caller owns the copy, which later calls to setUsuario do not affect; null means no current
// user.
std::unique_ptr<TUsuario> TSessaoBkp::Usuario() const {
    std::lock_guard trava(vTrava);
    return vUsuario ? std::make_unique<TUsuario>(*vUsuario) : nullptr;
}

std::unique_ptr<TPermissaoList> TSessaoBkp::CarregaPermissoes(int32_t pIDUsuario, TSQLConnection* pConexao) {
    TUsuarioBO usuarioBO(pConexao ? pConexao : ConexaoCompartilhada());
    return usuarioBO.PreencheListaPermissoes(nullptr, pIDUsuario);
}

// The copy and the permissions are prepared before the lock, so an exception keeps the previous
// user. Both are then replaced under one lock, and a reader cannot see the new user beside the old
// permissions. A null Value clears both.
void TSessaoBkp::setUsuario(const TUsuario* Value, TSQLConnection* pConexao) {
    std::unique_ptr<TUsuario> usuario = Value ? std::make_unique<TUsuario>(*Value) : nullptr;
    std::unique_ptr<TPermissaoList> permissoes = usuario ? CarregaPermissoes(usuario->ID, pConexao) : nullptr;
    std::lock_guard trava(vTrava);
    vUsuario = std::move(usuario);
    vPermissoes = std::move(permissoes);
}

// Without a user the answer is false. Permissions already in memory answer under the lock, with no
// load.
bool TSessaoBkp::UsuarioPossuiPermissao(TPermissoesUsuario pFuncao, TSQLConnection* pConexao) {
    int32_t idUsuario = 0;
    {
        std::lock_guard trava(vTrava);
        if (!vUsuario) return false;
        if (vPermissoes) return vPermissoes->VerificaPermissao(pFuncao);
        idUsuario = vUsuario->ID;
    }
    std::unique_ptr<TPermissaoList> permissoes = CarregaPermissoes(idUsuario, pConexao);
    std::lock_guard trava(vTrava);
    if (!vPermissoes) vPermissoes = std::move(permissoes);
    return vPermissoes->VerificaPermissao(pFuncao);
}

}  // namespace tv
