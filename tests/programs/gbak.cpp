// A fake gbak for tests: prints what Firebird 3's gbak prints in the
// situation its environment names and exits as gbak does (see
// FerramentaFirebirdFalsa.h). Situations (TIDEVAULT_FALSO_GBAK_SAIDA):
//   backup            a good backup (the default with -b): writes the backup
//                     file, verbose lines with -v
//   restore           a good restore (the default with -r / -c): writes the
//                     database file, verbose lines with -v
//   banco_ausente     the database file does not exist
//   sem_permissao     the server may not open the database file
//   banco_corrompido  the database breaks while its data is read
//   cabecalho_corrompido  the database file's header is broken
//   banco_em_uso      another engine (an embedded one) holds the database
//   backup_ausente    the backup file cannot be opened: the backup file to
//                     restore does not exist, or the one to back up into
//                     cannot be created
//   login_invalido    the login is refused
// As the real gbak, it takes "stdout" for the backup file of a backup (the
// backup goes to its standard output, its texts to its standard error) and
// "stdin" for the backup file of a restore (read from its standard input
// to its end; the database file then holds the bytes read).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FerramentaFirebirdFalsa.h"

using namespace tv::teste::falso;

namespace {

// The verbose lines of a backup of a database with one table T (ID, NOME),
// up to the start of its data.
std::vector<std::string> InicioBackup(const std::string& pBanco, const std::string& pArquivo) {
    return {
        "gbak:creating file " + pArquivo,
        "gbak:starting transaction",
        "gbak:database " + pBanco + " has a page size of 8192 bytes.",
        "gbak:writing domains",
        "gbak:    writing domain RDB$1",
        "gbak:    writing domain RDB$2",
        "gbak:writing shadow files",
        "gbak:writing character sets",
        "gbak:writing collations",
        "gbak:writing tables",
        "gbak:    writing table T",
        "gbak:         writing column ID",
        "gbak:         writing column NOME",
        "gbak:writing types",
        "gbak:writing filters",
        "gbak:writing id generators",
        "gbak:writing exceptions",
        "gbak:writing functions",
        "gbak:writing stored procedures",
        "gbak:writing packages",
        "gbak:    writing index RDB$PRIMARY1",
        "gbak:    writing data for table T",
    };
}

std::vector<std::string> FimBackup(long pTamanho) {
    std::vector<std::string> linhas = {"gbak:1 records written", "gbak:writing triggers",
                                       "gbak:writing trigger messages"};
    for (int i = 0; i < 7; ++i) linhas.push_back("gbak:    writing privilege for user SYSDBA");
    linhas.insert(linhas.end(), {"gbak:writing security classes", "gbak:writing table constraints",
                                 "gbak:writing constraint INTEG_1", "gbak:writing constraint INTEG_2",
                                 "gbak:writing referential constraints", "gbak:writing check constraints",
                                 "gbak:writing SQL roles", "gbak:writing names mapping",
                                 "gbak:closing file, committing, and finishing. " + std::to_string(pTamanho) +
                                     " bytes written"});
    return linhas;
}

std::vector<std::string> Restore(const std::string& pBanco) {
    std::vector<std::string> linhas = {
        "gbak:transportable backup -- data in XDR format",
        "gbak:\t\tbackup file is compressed",
        "gbak:backup version is 10",
        "gbak:created database " + pBanco + ", page_size 8192 bytes",
        "gbak:started transaction",
        "gbak:restoring domain RDB$1",
        "gbak:restoring domain RDB$2",
        "gbak:committing metadata",
        "gbak:restoring table T",
        "gbak:    restoring column ID",
        "gbak:    restoring column NOME",
        "gbak:committing metadata",
        "gbak:    restoring index RDB$PRIMARY1",
        "gbak:restoring data for table T",
        "gbak:   1 records restored",
    };
    for (int i = 0; i < 7; ++i) linhas.push_back("gbak:    restoring privilege for user SYSDBA");
    linhas.insert(linhas.end(), {"gbak:creating indexes", "gbak:committing metadata",
                                 "gbak:    activating and creating deferred index RDB$PRIMARY1",
                                 "gbak:fixing views dbkey length",
                                 "gbak:updating ownership of packages, procedures and tables",
                                 "gbak:adding missing privileges", "gbak:adjusting system generators",
                                 "gbak:finishing, closing, and going home",
                                 "gbak:adjusting the ONLINE and FORCED WRITES flags"});
    return linhas;
}

const std::string Desistiu = "gbak:Exiting before completion due to errors";

std::vector<std::string> ErroAbertura(const std::string& pBanco, const std::string& pMotivo) {
    return {"gbak: ERROR:I/O error during \"open\" operation for file \"" + ArquivoDoBanco(pBanco) + "\"",
            "gbak: ERROR:    Error while trying to open file", "gbak: ERROR:    " + pMotivo, Desistiu};
}

// The first error line of pLinhas moved to pPosicao lines from the end, by
// lines of no meaning after it; the lines as they were when there is none.
std::vector<std::string> ErroNaPosicao(std::vector<std::string> pLinhas, const std::string& pPosicao) {
    if (pPosicao.empty()) return pLinhas;
    const auto erro = std::find_if(pLinhas.begin(), pLinhas.end(),
                                   [](const std::string& pLinha) { return pLinha.starts_with("gbak: ERROR:"); });
    if (erro == pLinhas.end()) return pLinhas;
    const long atual = static_cast<long>(pLinhas.end() - erro);
    const long faltam = std::atol(pPosicao.c_str()) - atual;
    if (faltam > 0) pLinhas.insert(erro + 1, static_cast<size_t>(faltam), "gbak: ERROR:    gds_$receive failed");
    return pLinhas;
}

std::string Conteudo(long pTamanho) {
    std::string conteudo;
    for (long i = 0; i < pTamanho; ++i) conteudo += static_cast<char>('A' + i % 26);
    return conteudo;
}

bool GravaArquivo(const std::string& pCaminho, const std::string& pConteudo) {
    if (pCaminho == "stdout") {
        EscreveEm(STDOUT_FILENO, pConteudo);
        return true;
    }
    std::ofstream arquivo(pCaminho, std::ios::binary | std::ios::trunc);
    arquivo.write(pConteudo.data(), static_cast<std::streamsize>(pConteudo.size()));
    return static_cast<bool>(arquivo);
}

std::string LeEntrada() {
    std::string lido;
    char bloco[65536];
    for (ssize_t n; (n = ::read(STDIN_FILENO, bloco, sizeof bloco)) != 0;) {
        if (n < 0) std::_Exit(121);
        lido.append(bloco, static_cast<size_t>(n));
    }
    return lido;
}

}  // namespace

int main(int argc, char** argv) {
    const TFerramenta gbak("GBAK", argc, argv);
    const auto& argumentos = gbak.Argumentos();
    const bool verboso = TemChave(argumentos, "-v") || TemChave(argumentos, "-verbose");
    const bool restaura = TemChave(argumentos, "-r") || TemChave(argumentos, "-c") ||
                          TemChave(argumentos, "-rep") || TemChave(argumentos, "-create");
    const auto posicionais = Posicionais(argumentos);
    if (posicionais.size() != 2)
        return gbak.Responde({"gbak: ERROR:requires both input and output filenames", Desistiu}, 1);
    const std::string banco = restaura ? posicionais[1] : posicionais[0];
    const std::string arquivo = restaura ? posicionais[0] : posicionais[1];
    const std::string situacao = !gbak.Situacao().empty() ? gbak.Situacao() : restaura ? "restore" : "backup";
    const std::string tamanhoPedido = gbak.Variavel("TAMANHO");
    const long tamanho = tamanhoPedido.empty() ? 1024 : std::atol(tamanhoPedido.c_str());
    if (!restaura && arquivo == "stdout") DescritorTextos() = STDERR_FILENO;

    const auto seVerboso = [&](std::vector<std::string> pLinhas) {
        return verboso ? pLinhas : std::vector<std::string>{};
    };
    const auto falha = [&](const std::vector<std::string>& pLinhas) {
        return gbak.Responde(ErroNaPosicao(pLinhas, gbak.Variavel("POSICAO_ERRO")), 1);
    };

    if (situacao == "backup") {
        std::vector<std::string> linhas = {"gbak:readied database " + banco + " for backup"};
        const auto inicio = InicioBackup(banco, arquivo);
        const auto fim = FimBackup(tamanho);
        linhas.insert(linhas.end(), inicio.begin(), inicio.end());
        linhas.insert(linhas.end(), fim.begin(), fim.end());
        if (!GravaArquivo(arquivo, Conteudo(tamanho)))
            return gbak.Responde({"gbak: ERROR:cannot open backup file " + arquivo, Desistiu}, 1);
        return gbak.Responde(seVerboso(linhas), 0);
    }
    if (situacao == "restore") {
        const std::string conteudo = arquivo == "stdin" ? LeEntrada() : Conteudo(tamanho);
        if (!GravaArquivo(ArquivoDoBanco(banco), conteudo)) return gbak.Responde({Desistiu}, 1);
        // Its input is no file it opened: it names none.
        std::vector<std::string> linhas;
        if (arquivo != "stdin") linhas.push_back("gbak:opened file " + arquivo);
        const auto resto = Restore(banco);
        linhas.insert(linhas.end(), resto.begin(), resto.end());
        return gbak.Responde(seVerboso(linhas), 0);
    }
    if (situacao == "banco_ausente") return falha(ErroAbertura(banco, "No such file or directory"));
    if (situacao == "sem_permissao") return falha(ErroAbertura(banco, "Permission denied"));
    if (situacao == "banco_em_uso")
        return falha({"gbak: ERROR:I/O error during \"lock\" operation for file \"" + ArquivoDoBanco(banco) + "\"",
                      "gbak: ERROR:    Database already opened with engine instance, incompatible with current",
                      Desistiu});
    if (situacao == "cabecalho_corrompido")
        return falha({"gbak: ERROR:file " + ArquivoDoBanco(banco) + " is not a valid database",
                      "gbak: ERROR:    IProvider::attachDatabase failed when loading mapping cache", Desistiu});
    if (situacao == "banco_corrompido") {
        std::vector<std::string> linhas;
        if (verboso) {
            linhas = {"gbak:readied database " + banco + " for backup"};
            const auto inicio = InicioBackup(banco, arquivo);
            linhas.insert(linhas.end(), inicio.begin(), inicio.end());
        }
        linhas.insert(linhas.end(),
                      {"gbak: ERROR:database file appears corrupt (" + ArquivoDoBanco(banco) + ")",
                       "gbak: ERROR:    wrong page type",
                       "gbak: ERROR:    page 188 is of wrong type (expected data, found index B-tree)",
                       "gbak: ERROR:gds_$receive failed", Desistiu});
        return falha(linhas);
    }
    if (situacao == "backup_ausente")
        return gbak.Responde({"gbak: ERROR:cannot open backup file " + arquivo, Desistiu}, 1);
    if (situacao == "login_invalido")
        return gbak.Responde({"gbak: ERROR:Your user name and password are not defined. Ask your database "
                              "administrator to set up a Firebird login.",
                              Desistiu},
                             1);
    Escreve("situação desconhecida: " + situacao + "\n");
    return 122;
}
