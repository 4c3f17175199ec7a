// The settings snapshot: one rule for a value that is not there, one read of
// the store per snapshot, and the installation defaults that hold every
// setting the program reads.
#include "foundation/Definicoes.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Excecao.h"
#include "platform/RegistroArquivo.h"
#include "support/ContaAberturas.h"
#include "support/RegistroTeste.h"

namespace tv {
namespace {

const std::string Chave = std::string("\"") + CaminhoChaveDefinicoes + "\"";

std::string NaoConfigurada(const std::string& pNome) {
    return "A definição \"" + pNome + "\" não está configurada em " + Chave + ".";
}

void Grava(const std::string& pCaminho, const std::string& pNome, const TValorRegistro& pValor) {
    TRegistroArquivo(pCaminho).Altera([&](TConteudoRegistro& c) {
        c.GravaValor(CaminhoChaveDefinicoes, pNome, pValor);
        return true;
    });
}

TEST(DefinicoesTest, OneRuleForAValueThatIsNotThere) {
    constexpr TDefinicaoTexto Obrigatoria{"Obrigatoria"};
    constexpr TDefinicaoTexto ComPadrao{"ComPadrao", "o-padrao"};
    constexpr TDefinicaoInteiro Numero{"Numero"};
    constexpr TDefinicaoInteiro NumeroComPadrao{"NumeroComPadrao", 30};
    struct Caso {
        const char* nome;
        std::optional<TValorRegistro> valor;  // none: absent
        std::string texto;                    // Obrigatoria's answer, or its error
        std::string comPadrao;                // ComPadrao's answer, or its error
        std::string numero;                   // Numero's answer as text, or its error
        std::string numeroComPadrao;          // NumeroComPadrao's answer as text, or its error
    };
    const std::string naoTexto = " em " + Chave + " não é um texto.";
    const std::string naoInteiro = " em " + Chave + " não é um número inteiro.";
    const std::vector<Caso> casos = {
        {"absent", std::nullopt, NaoConfigurada("Obrigatoria"), "o-padrao", NaoConfigurada("Numero"), "30"},
        {"empty text", TValorRegistro::DeTexto(""), NaoConfigurada("Obrigatoria"), "",
         "A definição \"Numero\"" + naoInteiro, "A definição \"NumeroComPadrao\"" + naoInteiro},
        {"text", TValorRegistro::DeTexto("19"), "19", "19", "A definição \"Numero\"" + naoInteiro,
         "A definição \"NumeroComPadrao\"" + naoInteiro},
        {"expandable text", TValorRegistro::DeTextoExpansivel("%x%"), "%x%", "%x%",
         "A definição \"Numero\"" + naoInteiro, "A definição \"NumeroComPadrao\"" + naoInteiro},
        {"DWORD", TValorRegistro::DeDWord(19), "A definição \"Obrigatoria\"" + naoTexto,
         "A definição \"ComPadrao\"" + naoTexto, "19", "19"},
        {"DWORD of 32 bits", TValorRegistro::DeDWord(-1), "A definição \"Obrigatoria\"" + naoTexto,
         "A definição \"ComPadrao\"" + naoTexto, "-1", "-1"},
        {"float", TValorRegistro::DeReal(19.0), "A definição \"Obrigatoria\"" + naoTexto,
         "A definição \"ComPadrao\"" + naoTexto, "A definição \"Numero\"" + naoInteiro,
         "A definição \"NumeroComPadrao\"" + naoInteiro},
    };
    const auto resposta = [](auto pLe) -> std::string {
        try {
            return pLe();
        } catch (const Exception& E) {
            return E.what();
        }
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TConteudoRegistro conteudo;
        conteudo.CriaChave(CaminhoChaveDefinicoes);
        if (caso.valor)
            for (const char* nome : {"Obrigatoria", "ComPadrao", "Numero", "NumeroComPadrao"})
                conteudo.GravaValor(CaminhoChaveDefinicoes, nome, *caso.valor);
        const TDefinicoes definicoes(conteudo);
        EXPECT_EQ(resposta([&] { return definicoes.Texto(Obrigatoria); }), caso.texto);
        EXPECT_EQ(resposta([&] { return definicoes.Texto(ComPadrao); }), caso.comPadrao);
        EXPECT_EQ(resposta([&] { return std::to_string(definicoes.Inteiro(Numero)); }), caso.numero);
        EXPECT_EQ(resposta([&] { return std::to_string(definicoes.Inteiro(NumeroComPadrao)); }),
                  caso.numeroComPadrao);
    }
}

// Names and the key are matched as the registry matches them, and only this
// key counts: the same name under another key is not the setting.
TEST(DefinicoesTest, OnlyTheProgramsKeyHoldsItsSettings) {
    TConteudoRegistro conteudo;
    conteudo.GravaValor("SOFTWARE\\QVX Zavevezodev\\Vandoro Tide Vault", "SenhaPadraoBD", TValorRegistro::DeTexto("x"));
    conteudo.GravaValor("software\\qvx zavevezodev\\vandoro tide vault\\definicoes", "usuariopadraobd",
                        TValorRegistro::DeTexto("SYSDBA"));
    const TDefinicoes definicoes(conteudo);
    EXPECT_EQ(definicoes.Texto(definicao::UsuarioPadraoBD), "SYSDBA");
    EXPECT_THROW(definicoes.Texto(definicao::SenhaPadraoBD), Exception);
}

// A snapshot is one read of the store; it keeps what it read while the store
// changes, and the next snapshot sees the change.
TEST(DefinicoesTest, ASnapshotIsOneReadAndTheNextOneSeesAChange) {
    teste::RegistroTeste registro;
    teste::ContaAberturas leituras(registro.Caminho());
    const TDefinicoes antes = TDefinicoes::Le();
    EXPECT_EQ(leituras.Aberturas(), 1);
    for (const auto* definicao : definicao::Textos) antes.Texto(*definicao);
    for (const auto* definicao : definicao::Inteiros) antes.Inteiro(*definicao);
    EXPECT_EQ(leituras.Aberturas(), 1);

    Grava(registro.Caminho(), "ProcessosFirebird", TValorRegistro::DeTexto("outro"));
    EXPECT_EQ(antes.Texto(definicao::ProcessosFirebird), "firebird,fbguard");
    leituras.Zera();
    EXPECT_EQ(TDefinicoes::Le().Texto(definicao::ProcessosFirebird), "outro");
    EXPECT_EQ(leituras.Aberturas(), 1);
}

TEST(DefinicoesTest, AStoreThatCannotBeReadRaisesAndNoFileIsAnEmptyStore) {
    teste::RegistroTeste vazio(false);
    EXPECT_THROW(TDefinicoes::Le().Texto(definicao::SenhaPadraoBD), Exception);
    EXPECT_EQ(TDefinicoes::Le().Texto(definicao::ProgramaServidorFirebird), "/usr/sbin/firebird");
    teste::EscreveArquivo(vazio.Caminho(), "{\"SOFTWARE\\\\QVX Zavevezodev\": 3");
    EXPECT_THROW(TDefinicoes::Le(), EInOutError);
}

// The setup step writes packaging/registry-defaults.json: it must hold every
// setting the program reads, of the right type, with a usable value, and
// agree with the defaults declared in the code; it holds no other setting.
TEST(DefinicoesTest, InstallationDefaultsHoldEverySettingTheProgramReads) {
    const TConteudoRegistro padroes = TRegistroArquivo(teste::CaminhoPadroesRegistro()).Le();
    const TDefinicoes definicoes(padroes);
    std::set<std::string> declaradas;
    for (const auto* definicao : definicao::Textos) {
        SCOPED_TRACE(definicao->Nome);
        declaradas.insert(definicao->Nome);
        const TValorRegistro* valor = padroes.Valor(CaminhoChaveDefinicoes, definicao->Nome);
        ASSERT_NE(valor, nullptr);
        const std::string texto = definicoes.Texto(*definicao);
        if (definicao->Padrao) {
            EXPECT_EQ(texto, definicao->Padrao);
        }
    }
    for (const auto* definicao : definicao::Inteiros) {
        declaradas.insert(definicao->Nome);
        EXPECT_NO_THROW(definicoes.Inteiro(*definicao)) << definicao->Nome;
        if (definicao->Padrao) {
            EXPECT_EQ(definicoes.Inteiro(*definicao), *definicao->Padrao) << definicao->Nome;
        }
    }
    TConteudoRegistro soDeclaradas = padroes;
    for (const auto& nome : declaradas) soDeclaradas.ApagaValor(CaminhoChaveDefinicoes, nome);
    const TConteudoRegistro vazio = [] {
        TConteudoRegistro c;
        c.CriaChave(CaminhoChaveDefinicoes);
        return c;
    }();
    EXPECT_EQ(soDeclaradas.ParaTexto(), vazio.ParaTexto()) << "settings that no code reads";
    // What the setup step draws for each installation is never shipped.
    for (const auto* definicao : definicao::GeradasNaInstalacao)
        EXPECT_EQ(padroes.Valor(CaminhoChaveDefinicoes, definicao->Nome), nullptr) << definicao->Nome;
}

}  // namespace
}  // namespace tv
