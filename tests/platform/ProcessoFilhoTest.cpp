// What a child inherits: only its standard descriptors, whatever this
// process holds open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "platform/ProcessoFilho.h"
#include "support/BancoTeste.h"
#include "support/PastaTemporaria.h"
#include "support/ProgramasDeTeste.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

// The descriptors of this process: number -> what it names.
std::map<int, std::string> DescritoresProprios() {
    std::map<int, std::string> descritores;
    for (const auto& entrada : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code erro;
        const auto alvo = std::filesystem::read_symlink(entrada.path(), erro);
        if (!erro) descritores[std::stoi(entrada.path().filename().string())] = alvo.string();
    }
    return descritores;
}

bool HerdaNoExec(int pDescritor) { return (::fcntl(pDescritor, F_GETFD) & FD_CLOEXEC) == 0; }

// The "descritores" lines of the helper child, read to their end: from its
// captured output, or from pArquivoSaida when the command hands it that
// file as its output.
std::map<int, std::string> DescritoresDoFilho(TComando pComando = {}, const std::string& pArquivoSaida = {}) {
    pComando.Argumentos = {teste::ProgramaDeTeste("filho_teste"), "descritores"};
    auto filho = TProcessoFilho::Inicia(pComando, TProcessoFilho::TSaida::Capturada);
    EXPECT_TRUE(filho);
    if (!filho) return {};
    std::string saida;
    char buffer[4096];
    const auto limite = std::chrono::steady_clock::now() + 10s;
    for (long lidos; (lidos = filho->LeSaida(buffer, sizeof buffer, 1s)) != -1;) {
        if (lidos > 0) saida.append(buffer, static_cast<size_t>(lidos));
        if (std::chrono::steady_clock::now() > limite) break;
    }
    EXPECT_TRUE(filho->Recolhe().Sucesso()) << saida;
    if (!pArquivoSaida.empty()) {
        EXPECT_EQ(saida, "") << "the output went to the file";
        saida = teste::LeArquivo(pArquivoSaida);
    }
    std::map<int, std::string> descritores;
    std::istringstream linhas(saida);
    for (std::string linha; std::getline(linhas, linha);) {
        const size_t espaco = linha.find(' ');
        descritores[std::stoi(linha.substr(0, espaco))] = linha.substr(espaco + 1);
    }
    return descritores;
}

TEST(ProcessoFilhoTest, AChildHoldsOnlyItsStandardDescriptors) {
    // An open Firebird attachment (its socket to the server), a pipe and a
    // plain file, the last two opened without O_CLOEXEC.
    teste::BancoTeste banco;
    ASSERT_TRUE(banco.Conexao().Connected());
    teste::PastaTemporaria pasta;
    teste::EscreveArquivo(pasta / "aberto.txt", "x");
    const int arquivo = ::open((pasta / "aberto.txt").c_str(), O_RDONLY);
    ASSERT_GE(arquivo, 0);
    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);

    const auto proprios = DescritoresProprios();
    bool soquete = false;
    for (const auto& [numero, alvo] : proprios) soquete = soquete || (numero > 2 && alvo.starts_with("socket:"));
    EXPECT_TRUE(soquete) << "this process holds the attachment's socket";
    EXPECT_TRUE(HerdaNoExec(arquivo));
    EXPECT_TRUE(HerdaNoExec(tubo[0]) && HerdaNoExec(tubo[1]));

    const auto filho = DescritoresDoFilho();
    ASSERT_EQ(filho.size(), 3u) << [&] {
        std::string lista;
        for (const auto& [numero, alvo] : filho) lista += std::to_string(numero) + " " + alvo + "\n";
        return lista;
    }();
    EXPECT_EQ(filho.at(0), "/dev/null");
    EXPECT_TRUE(filho.at(1).starts_with("pipe:")) << filho.at(1);
    EXPECT_EQ(filho.at(2), filho.at(1)) << "output and error go into one pipe";

    ::close(arquivo);
    ::close(tubo[0]);
    ::close(tubo[1]);
}

// Files handed to the child as its input and output take the places of
// /dev/null and the pipe; its error still goes into the pipe, and the
// descriptors that held them here do not reach it.
TEST(ProcessoFilhoTest, FilesHandedAsInputAndOutputAreTheChildsZeroAndOne) {
    teste::PastaTemporaria pasta;
    const std::string entrada = pasta / "entrada.bin";
    const std::string saida = pasta / "saida.txt";
    teste::EscreveArquivo(entrada, "backup");
    const int leitura = ::open(entrada.c_str(), O_RDONLY | O_CLOEXEC);
    const int escrita = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(leitura, 3);
    ASSERT_GE(escrita, 3);
    TComando comando;
    comando.DescritorEntrada = leitura;
    comando.DescritorSaida = escrita;
    const auto filho = DescritoresDoFilho(comando, saida);
    ::close(leitura);
    ::close(escrita);
    ASSERT_EQ(filho.size(), 3u);
    EXPECT_EQ(filho.at(0), entrada);
    EXPECT_EQ(filho.at(1), saida);
    EXPECT_TRUE(filho.at(2).starts_with("pipe:")) << filho.at(2);
}

}  // namespace
}  // namespace tv
