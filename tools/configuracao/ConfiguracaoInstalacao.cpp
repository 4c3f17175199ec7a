/*
 * Writes what a backup installation starts from: the service database, its login in the registry
 * store, a company with its cloud account, and a backup plan with its schedule. The database
 * functions share the caller's open connection, while those that create a database open and close
 * their own from the login. AtualizaEsquema comes before the functions that store rows, since
 * these expect the tables to exist. GravaEmpresa returns the id that GravaPlano takes as its
 * company. Passwords arrive in clear and pass through Embaralha on their way to the store or a
 * row.
 */
#include "configuracao/ConfiguracaoInstalacao.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "configuracao/ValoresConfiguracao.h"
#include "data/dao/AgendamentoDAO.h"
#include "data/dao/Condicao.h"
#include "data/dao/ConfiguracoesDAO.h"
#include "data/dao/EmpresaDAO.h"
#include "data/dao/PlanoBackupDAO.h"
#include "foundation/WindowsRegistry.h"
#include "platform/ConteudoRegistro.h"
#include "platform/RegistroArquivo.h"
#include "foundation/Criptografia.h"
#include "foundation/Enum.h"
#include "platform/SqlConsulta.h"
#include "platform/Texto.h"
#include "schema/AtualizadorBD.h"

namespace tv::configuracao {

namespace {

// The cloud destination every plan sends its copies to (made by the updater).
constexpr int32_t DestinoNuvem = 1;
// Characters of a plan's description (BACKUPS.DESCRICAO).
constexpr size_t TamanhoDescricaoPlano = 100;

// Follows links and accepts a folder as well as a file. Any failure of stat reads as absent,
// whatever errno says.
bool ArquivoExiste(const std::string& pCaminho) {
    struct stat info;
    return ::stat(pCaminho.c_str(), &info) == 0;
}

// The scrambler is given the length in characters, not bytes: "ação" is 6 bytes of UTF-8 but
// passes 4. Empty text stays empty and never reaches the scrambler.
std::string Embaralha(const std::string& pTexto) {
    if (pTexto.empty()) return "";
    return TCriptografia::get().encriptaString(pTexto, static_cast<int32_t>(Utf8ParaUtf32(pTexto).size()));
}

std::string CaminhoLocal(const std::string& pDatabase) {
    // "host:/path" names a file on that host; only a local one can be checked.
    const auto doisPontos = pDatabase.find(':');
    // A colon at index 1 is a drive letter, so "C:\dados\a.fdb" stays whole, while
    // "localhost:/db/a.fdb" has it at index 9 and yields "/db/a.fdb".
    return doisPontos != std::string::npos && doisPontos > 1 ? pDatabase.substr(doisPontos + 1) : pDatabase;
}

// Whether another plan has pPlano's unique id.
bool DeOutroPlano(TSQLConnection& pConexao, const TPlanoBackup& pPlano) {
    TSQLQuery qry(&pConexao);
    qry.SetSQL("SELECT COUNT(*) FROM BACKUPS WHERE UNIQUEID = :PUNIQUEID AND ID <> :PID");
    qry.ParamByName("PUNIQUEID").AsString(pPlano.UniqueID);
    // Leaves the plan's own row out of the count, otherwise every stored plan would clash with
    // itself.
    qry.ParamByName("PID").AsInteger(pPlano.ID);
    qry.Open();
    return qry.Fields(0).AsInteger() > 0;
}

}  // namespace

// Only the presence of the file decides: one already there is neither opened nor checked. The
// connection used to create the database is closed again, so the caller opens its own.
bool CriaBancoSeAusente(const TParametrosConexao& pLogin) {
    if (ArquivoExiste(CaminhoLocal(pLogin.Database))) return false;
    TSQLConnection conexao(pLogin);
    conexao.CreateDatabase();
    conexao.Close();
    return true;
}

void AtualizaEsquema(TSQLConnection& pConexao) {
    // The updater reports failed steps through the callback, which only collects them. The
    // exception is raised after ProcessaAtualizacao returns and carries every reported error, one
    // per line.
    std::string erros;
    TAtualizadorBDService::ProcessaAtualizacao(
        &pConexao, [](const std::string&, int32_t) {},
        [&](const std::string& pFuncao, const std::string& pErro) { erros += pFuncao + ": " + pErro + "\n"; }, false);
    if (!erros.empty()) throw std::runtime_error("A atualização do banco do serviço falhou:\n" + erros);
}

void RegistraBancoServico(const TParametrosConexao& pLogin, const std::string& pArquivoRegistro) {
    const std::string chave = std::string(TWindowsRegistryUtil::ChaveProduto) + "\\" +
                              RetornaNomeModulo(TModuloSistema::msBackup);
    // Scrambled first: a scrambler without its key changes nothing.
    const std::string usuario = Embaralha(pLogin.User_Name), senha = Embaralha(pLogin.Password);
    // Path, user and password are set inside one Altera call because they belong together: a new
    // path with the old login would not open.
    TRegistroArquivo(pArquivoRegistro.empty() ? TRegistroArquivo::CaminhoConfigurado() : pArquivoRegistro)
        .Altera([&](TConteudoRegistro& pConteudo) {
            pConteudo.GravaValor(chave, "CaminhoBD", TValorRegistro::DeTexto(pLogin.Database));
            pConteudo.GravaValor(chave, "UsuarioBD", TValorRegistro::DeTexto(usuario));
            pConteudo.GravaValor(chave, "SenhaBD", TValorRegistro::DeTexto(senha));
            return true;
        });
}

int32_t GravaEmpresa(TSQLConnection& pConexao, const TContaNuvem& pConta) {
    // The query strips punctuation and case from the stored column only, so pConta.Cnpj must
    // already be in the form CnpjOuCpf returns. A stored "11.222.333/0001-81" is found by
    // "11222333000181"; passing the punctuated form would match nothing and add a second company.
    TEmpresaDAO dao(&pConexao);
    // A company stored with its CNPJ punctuated or its letters in lower case
    // (as earlier versions of the tool stored what was typed) is the same
    // company.
    auto existente = dao.Retorna(
        TCondicao(" UPPER(REPLACE(REPLACE(REPLACE(CNPJ, '.', ''), '/', ''), '-', '')) = :PCNPJ ORDER BY ID")
            .Parametro("PCNPJ", pConta.Cnpj));
    // Starting from the stored row lets the update write back unchanged every field not assigned
    // below.
    TEmpresa empresa = existente ? *existente : TEmpresa{};
    empresa.CNPJ = pConta.Cnpj;
    // An existing company is renamed only when a name was given. A new one without a name becomes,
    // for example, "Empresa 11222333000181".
    if (!pConta.NomeEmpresa.empty() || !existente) {
        empresa.Nome = !pConta.NomeEmpresa.empty() ? pConta.NomeEmpresa : "Empresa " + pConta.Cnpj;
        empresa.RazaoSocial = empresa.Nome;
    }
    if (!existente) empresa.CodigoQVX = pConta.CodigoQVX;
    empresa.QVXCLOUD_Usuario = pConta.Usuario;
    empresa.QVXCLOUD_Senha = Embaralha(pConta.Senha);
    if (existente)
        dao.Atualiza(empresa, TCondicao(" ID = :PID").Parametro("PID", empresa.ID));
    else
        dao.Insere(empresa, "");
    GravaConfiguracao(pConexao, "URLQVXCLOUD", pConta.Url);
    // For a new company this is read from empresa after Insere, so it must not be taken earlier.
    return empresa.ID;
}

void GravaConfiguracao(TSQLConnection& pConexao, const std::string& pNome, const std::string& pValor) {
    TSQLQuery qry(&pConexao);
    // MATCHING makes NOMECONFIG the key: a row of that name gets the new value, and without one a
    // row is inserted. Running it again therefore adds no duplicate.
    qry.SetSQL("UPDATE OR INSERT INTO CONFIGURACOES (NOMECONFIG, VALOR) VALUES (:NOME, :VALOR) MATCHING (NOMECONFIG)");
    qry.ParamByName("NOME").AsString(pNome);
    qry.ParamByName("VALOR").AsString(pValor);
    qry.ExecSQL();
}

TPlanoGravado GravaPlano(TSQLConnection& pConexao, int32_t pEmpresa, const TPlanoConfigurado& pPlano) {
    TPlanoBackupDAO dao(&pConexao);
    // The origin text identifies the plan. TRIM ignores padding around the stored path, but
    // "localhost:/db/a.fdb" and "/db/a.fdb" are different origins and give two plans.
    std::unique_ptr<TPlanoBackup> plano =
        dao.Retorna(TCondicao(" TRIM(ORIGEM) = :PORIGEM ORDER BY ID").Parametro("PORIGEM", pPlano.Origem.Database));
    const bool novo = !plano;
    TPlanoGravado gravado;
    // These options are applied to a new plan only, so changing them in the configuration later
    // does not alter a stored plan.
    if (novo) {
        plano = std::make_unique<TPlanoBackup>();
        // "Backup de <path>" of a long path is cut to fit its column.
        plano->Descricao = PrimeirosCaracteres(pPlano.Descricao, TamanhoDescricaoPlano);
        plano->UniqueID = !pPlano.UniqueID.empty() ? pPlano.UniqueID : NovoIdentificadorPlano();
        plano->Origem = pPlano.Origem.Database;
        plano->Ativo = true;
        plano->VerificaDados = pPlano.VerificaDados;
        plano->RealizaRestore = pPlano.RealizaRestore;
        plano->Criptografar = pPlano.Criptografar;
        plano->NovaTentativa = pPlano.NovaTentativa;
        plano->Tentativas = pPlano.Tentativas;
        plano->TempoTentativas = pPlano.TempoTentativas;
        plano->QtdBackupsAntigos = pPlano.Manter;
    } else if (!IdentificadorPlanoUtilizavel(plano->UniqueID) || DeOutroPlano(pConexao, *plano)) {
        // An id that cannot name the run's work files, or that another plan
        // has (the cloud would count that plan's copies as this one's): a
        // new one. The copies stored under the old one stay at the cloud.
        gravado.UniqueIDSubstituido = plano->UniqueID;
        // The old id has been copied to gravado just before, as this assignment overwrites the
        // only other copy in memory. UniqueIDSubstituido stays empty when nothing was replaced.
        plano->UniqueID = NovoIdentificadorPlano();
    }
    // What the configuration names; an existing plan keeps everything else.
    plano->UsuarioBD = pPlano.Origem.User_Name;
    plano->SenhaBD = Embaralha(pPlano.Origem.Password);
    plano->EmpresaID = pEmpresa;
    if (novo) {
        // The plan is inserted before its destinations are linked, because the link needs the
        // plan's ID.
        dao.Insere(*plano, "");
        auto destino = std::make_shared<TDestino>();
        destino->ID = DestinoNuvem;
        destino->Tipo = TTipoDestino::tdQVX;
        plano->Destinos.push_back(destino);
        dao.GravaRelacaoDestinos(*plano);
    } else {
        dao.Atualiza(*plano, TCondicao(" ID = :PID").Parametro("PID", plano->ID));
    }

    TAgendamentoDAO agenda(&pConexao);
    // The old schedule is removed whole and rebuilt, so times dropped from the configuration do
    // not linger. Each time becomes seven rows, Dia 0 to 6: two times make 14 rows, and an empty
    // Horarios leaves the plan with no schedule.
    agenda.Deleta(TCondicao(" ID_BACKUP = :PID").Parametro("PID", plano->ID));
    for (const auto& horario : pPlano.Horarios)
        for (int32_t dia = 0; dia < 7; ++dia) {
            TAgendamento entrada;
            entrada.ID_Backup = plano->ID;
            entrada.Tipo = TTipoAgendamentoBkp::taDiario;
            entrada.Dia = dia;
            entrada.Horario = horario;
            agenda.Insere(entrada, "");
        }
    gravado.ID = plano->ID;
    gravado.UniqueID = plano->UniqueID;
    return gravado;
}

std::vector<std::string> HorariosACada(TDateTime pPrimeiro, int32_t pMinutos) {
    // Zero would divide by zero in the remainder below, and a negative step would never reach the
    // end of the day.
    if (pMinutos < 1 || pMinutos > 24 * 60) throw std::invalid_argument("Intervalo de minutos inválido.");
    const auto partes = DecodeDateTime(pPrimeiro);
    const int32_t primeiro = partes.Hora * 60 + partes.Minuto;
    std::vector<std::string> horarios;
    // The remainder moves the first time back to the earliest one of the same series. From 14:30
    // every 420 minutes, 870 % 420 = 30 gives 00:30, 07:30, 14:30 and 21:30. When the interval
    // does not divide 1440, the gap over midnight is shorter, here three hours. Seconds of
    // pPrimeiro are dropped.
    for (int32_t minuto = primeiro % pMinutos; minuto < 24 * 60; minuto += pMinutos) {
        char texto[8];
        std::snprintf(texto, sizeof texto, "%02d:%02d", minuto / 60, minuto % 60);
        horarios.emplace_back(texto);
    }
    return horarios;
}

bool CriaErpExemplo(const TParametrosConexao& pLogin, int32_t pLinhas) {
    // A database already there is left untouched, with no rows added, whatever pLinhas asks for.
    if (!CriaBancoSeAusente(pLogin)) return false;
    TSQLConnection conexao(pLogin);
    conexao.Open();
    PreencheErpExemplo(conexao, pLinhas);
    conexao.Close();
    return true;
}

void PreencheErpExemplo(TSQLConnection& pConexao, int32_t pLinhas) {
    TSQLConnection& conexao = pConexao;
    // Plain CREATE TABLE fails if the table exists, hence the need for an empty database.
    conexao.ExecuteDirect(
        "CREATE TABLE CLIENTES (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), CIDADE VARCHAR(40), "
        "SALDO NUMERIC(15,2), CADASTRO DATE)");
    // The CLIENTES rows that follow derive from their number alone, so each run gives the same
    // data: row 100 is "Cliente 100" in "Cidade 3" (100 mod 97) with balance 125.00, dated
    // 2020-04-10. A negative pLinhas counts as 0 and inserts none.
    conexao.ExecuteDirect(
        "CREATE TABLE PARADIV (ID_DESCRICAO VARCHAR(40) NOT NULL PRIMARY KEY, TIPO CHAR(1), CAMPOINTEGER INTEGER)");
    // One statement fills every row on the server.
    conexao.ExecuteDirect(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(std::max(pLinhas, 0)) +
        ") DO BEGIN INSERT INTO CLIENTES (ID, NOME, CIDADE, SALDO, CADASTRO) VALUES (:I, 'Cliente ' || :I, "
        "'Cidade ' || MOD(:I, 97), :I * 1.25, DATEADD(:I DAY TO DATE '2020-01-01')); I = I + 1; END END");
}

std::vector<std::string> ContaLinhas(TSQLConnection& pConexao) {
    std::vector<std::string> tabelas;
    {
        // The names are read to the end first, and this query goes out of scope before the counts
        // start. The filter drops system tables and views; TRIM removes the padding that would
        // otherwise show in each "TABELA=n".
        TSQLQuery qry(&pConexao);
        qry.SetSQL(
            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND "
            "RDB$VIEW_BLR IS NULL ORDER BY 1");
        qry.Open();
        for (; !qry.Eof(); qry.Next()) tabelas.push_back(qry.Fields(0).AsString());
    }
    std::vector<std::string> contagens;
    for (const auto& tabela : tabelas) {
        // Names read from the system table, quoted as identifiers.
        TSQLQuery qry(&pConexao);
        qry.SetSQL("SELECT COUNT(*) FROM \"" + tabela + "\"");
        qry.Open();
        contagens.push_back(tabela + "=" + qry.Fields(0).AsString());
    }
    return contagens;
}

bool EscreveIniSeAusente(const std::string& pPastaPrograma) {
    // The folder is joined as it stands, so it must end with its path separator.
    const std::string caminho = pPastaPrograma + "VandoroTidevault.ini";
    if (ArquivoExiste(caminho)) return false;
    std::ofstream ini(caminho);
    ini << "[SISTEMA]\n";
    // Writes are buffered, so the flush comes before the test to bring out a disk error. A file
    // that could not be opened is caught here too, as the stream is already in a failed state.
    if (!ini.flush()) throw std::runtime_error("Não foi possível escrever " + caminho);
    return true;
}

}  // namespace tv::configuracao
