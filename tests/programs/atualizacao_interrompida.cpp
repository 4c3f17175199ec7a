// A service start killed in the middle of its schema update, for the
// updater's tests:
//   atualizacao_interrompida <database> [<point> <object> <n>]
// runs the update on the database (through the local server, with the login
// of TIDEVAULT_FB_USER / TIDEVAULT_FB_PASSWORD and the settings of
// TIDEVAULT_REGISTRY_FILE, as the test that starts it has them). When the
// update passes the named point (see schema/PontosAtualizacao.h) for the n-th
// time with that object ("*": any object; "TEXT*": any object that begins
// with TEXT), it writes
// "parada <point> <object>\n" and waits there, connection open, for the test
// to kill it. An update that ends without stopping writes "concluida\n" and
// its error text and exits 0; an exception out of it writes "excecao: " and
// the message and exits 1.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "foundation/GlobalVAR.h"
#include "platform/SqlConexao.h"
#include "schema/AtualizadorBD.h"
#include "schema/PontosAtualizacao.h"
#include "support/BancoTeste.h"

namespace {

void Escreve(const std::string& pTexto) {
    std::size_t feito = 0;
    while (feito < pTexto.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, pTexto.data() + feito, pTexto.size() - feito);
        if (n <= 0) std::_Exit(120);
        feito += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 5) {
        Escreve("uso: atualizacao_interrompida <banco> [<ponto> <objeto> <vez>]\n");
        return 2;
    }
    tv::DefineGlobaisDoPrograma();
    tv::InicializaClienteFirebird();
    if (argc == 5) {
        const std::string ponto = argv[2], objeto = argv[3];
        const long vez = std::atol(argv[4]);
        long passagens = 0;
        tv::DefineGanchoAtualizacao([=](const std::string& pPonto, const std::string& pObjeto) mutable {
            const bool prefixo = !objeto.empty() && objeto.back() == '*';
            const bool mesmoObjeto = prefixo ? pObjeto.rfind(objeto.substr(0, objeto.size() - 1), 0) == 0
                                             : pObjeto == objeto;
            if (pPonto != ponto || !mesmoObjeto || ++passagens != vez) return;
            Escreve("parada " + pPonto + " " + pObjeto + "\n");
            for (;;) ::pause();
        });
    }
    try {
        tv::TSQLConnection conexao(tv::teste::LoginTeste(argv[1]));
        conexao.Open();
        tv::TAtualizadorBDService::ProcessaAtualizacaoEmSegundoPlano(&conexao, false);
        Escreve("concluida\n" + tv::TAtualizadorBDService::RetornaMsgErroEmSegundoPlano());
    } catch (const std::exception& e) {
        Escreve(std::string("excecao: ") + e.what());
        std::_Exit(1);
    }
    std::_Exit(0);
}
