#pragma once
// Shared set-up of the update procedure's tests: the program's version, a
// registry store with the installation defaults, a fresh database, and the
// background run with its message lists.
#include <gmock/gmock.h>

#include <map>
#include <string>

#include "EsquemaBanco.h"
#include "TesteSobreBanco.h"
#include "foundation/Definicoes.h"
#include "foundation/GlobalVAR.h"
#include "schema/AtualizadorBD.h"
#include "support/RegistroTeste.h"

namespace tv::teste {

class AtualizadorBDTeste : public TesteSobreBanco {
protected:
    AtualizadorBDTeste() { DefineGlobaisDoPrograma(); }

    // One background run on the fixture's (or another) database; answers
    // the error text.
    std::string Atualiza() { return Atualiza(vBanco); }
    static std::string Atualiza(BancoDescartavel& pBanco) {
        TAtualizadorBDService::ProcessaAtualizacaoEmSegundoPlano(&pBanco.Conexao(), false);
        return TAtualizadorBDService::RetornaMsgErroEmSegundoPlano();
    }
    std::string Versao() { return Valor("SELECT VALOR FROM CONFIGURACOES WHERE NOMECONFIG = 'VERSAO_SISTEMA'"); }
    // The stored passwords appear in dumps as the setting they came from.
    static std::map<std::string, std::string> SubstituicoesSenhas() {
        const TDefinicoes definicoes = TDefinicoes::Le();
        std::map<std::string, std::string> mapa;
        for (const TDefinicaoTexto* senha :
             {&definicao::SenhaAdminInicial, &definicao::SenhaAdminScript2304, &definicao::SenhaAdminScript2702})
            mapa[definicoes.Texto(*senha)] = std::string("<") + senha->Nome + ">";
        return mapa;
    }

    RegistroTeste vRegistro;
};

}  // namespace tv::teste
