// The fake cloud backup service as a program, for end-to-end runs of the
// service. Prints "URL http://127.0.0.1:<port>" on its first line and serves
// until SIGINT or SIGTERM.
//
//   servidor_nuvem_falso_main [--pasta DIR] [--cliente ID --segredo SEGREDO]
//       [--conta USUARIO:SENHA]... [--empresa CNPJ[:TAMANHO_MB]]...
//       [--validade SEGUNDOS] [--merge VEZES]
//
// The client secret and the account passwords may also come from the
// environment (NUVEM_FALSA_SEGREDO, NUVEM_FALSA_CONTAS="u1:s1,u2:s2") so that
// they stay out of the process list.
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "fakes/ServidorNuvemFalso.h"

namespace {

void Conta(tv::teste::ServidorNuvemFalso& pServidor, const std::string& pTexto) {
    const auto doisPontos = pTexto.find(':');
    if (doisPontos == std::string::npos) throw std::invalid_argument("--conta USUARIO:SENHA");
    pServidor.AdicionaConta(pTexto.substr(0, doisPontos), pTexto.substr(doisPontos + 1));
}

}  // namespace

int main(int argc, char** argv) {
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    try {
        std::string pasta;
        for (int i = 1; i + 1 < argc; ++i)
            if (std::string(argv[i]) == "--pasta") pasta = argv[i + 1];
        tv::teste::ServidorNuvemFalso servidor(pasta);

        std::string cliente, segredo = std::getenv("NUVEM_FALSA_SEGREDO") ? std::getenv("NUVEM_FALSA_SEGREDO") : "";
        if (const char* contas = std::getenv("NUVEM_FALSA_CONTAS")) {
            std::stringstream lista(contas);
            for (std::string conta; std::getline(lista, conta, ',');)
                if (!conta.empty()) Conta(servidor, conta);
        }
        for (int i = 1; i + 1 < argc; i += 2) {
            const std::string opcao = argv[i], valor = argv[i + 1];
            if (opcao == "--cliente") {
                cliente = valor;
            } else if (opcao == "--segredo") {
                segredo = valor;
            } else if (opcao == "--conta") {
                Conta(servidor, valor);
            } else if (opcao == "--empresa") {
                const auto doisPontos = valor.find(':');
                const std::string cnpj = valor.substr(0, doisPontos);
                servidor.AdicionaEmpresa(cnpj);
                if (doisPontos != std::string::npos)
                    servidor.DefinePlano(cnpj, {{"ativo", true},
                                                {"codigoSac", 1},
                                                {"descricao", "Plano de teste"},
                                                {"id", 1},
                                                {"tamanho", std::stod(valor.substr(doisPontos + 1))}});
            } else if (opcao == "--validade") {
                servidor.DefineValidadeToken(std::stoi(valor));
            } else if (opcao == "--merge") {
                servidor.DefineRespostasMerge(std::stoi(valor));
            } else if (opcao != "--pasta") {
                throw std::invalid_argument("opção desconhecida: " + opcao);
            }
        }
        servidor.DefineCliente(cliente, segredo);
        std::cout << "URL " << servidor.Url() << std::endl;

        int sinal = 0;
        sigwait(&sinais, &sinal);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        return 2;
    }
}
