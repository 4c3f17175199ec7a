/*
 * Publishes the fields of destinations, holidays and plans under text names, and holds the plan's
 * few operations. Each Tabela builds its table on the first call and returns that same table from
 * then on; the language makes this first build happen once even with several threads. Code that
 * reaches a field by name depends on these strings, so renaming one breaks such access without a
 * compile error.
 */
#include "data/model/PlanoBackup.h"

#include "foundation/Criptografia.h"

namespace tv {

const TTabelaPropriedades& TDestino::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TDestino>({
        Campo("Caminho", &TDestino::Caminho),
        Campo("Descricao", &TDestino::Descricao),
        Campo("ID", &TDestino::ID),
        Campo("Senha", &TDestino::Senha),
        Campo("Usuario", &TDestino::Usuario),
        Campo("PortaFTP", &TDestino::PortaFTP),
        Campo("DiretorioFTP", &TDestino::DiretorioFTP),
        Campo("Tipo", &TDestino::Tipo),
        Campo("Posicao", &TDestino::Posicao),
    });
    return tabela;
}

const TTabelaPropriedades& TFeriado::Tabela() {
    // Data goes in through CampoDataHora, unlike the plain fields, so that it is published as a
    // date-time.
    static const auto tabela = TTabelaPropriedades::De<TFeriado>({
        Campo("ID", &TFeriado::ID),
        Campo("Nome", &TFeriado::Nome),
        CampoDataHora("Data", &TFeriado::Data),
    });
    return tabela;
}

const TTabelaPropriedades& TPlanoBackup::Tabela() {
    // Destinos, Agendamentos and Feriados are left out, so they cannot be reached by name.
    static const auto tabela = TTabelaPropriedades::De<TPlanoBackup>({
        Campo("UniqueID", &TPlanoBackup::UniqueID),
        Campo("QtdBackupsAntigos", &TPlanoBackup::QtdBackupsAntigos),
        Campo("VerificaDados", &TPlanoBackup::VerificaDados),
        Campo("Ativo", &TPlanoBackup::Ativo),
        Campo("SenhaBD", &TPlanoBackup::SenhaBD),
        Campo("Descricao", &TPlanoBackup::Descricao),
        Campo("UsuarioBD", &TPlanoBackup::UsuarioBD),
        Campo("ID", &TPlanoBackup::ID),
        Campo("EmpresaID", &TPlanoBackup::EmpresaID),
        Campo("AlertaInicio", &TPlanoBackup::AlertaInicio),
        Campo("AlertaExclusaoAntigos", &TPlanoBackup::AlertaExclusaoAntigos),
        Campo("RealizaRestore", &TPlanoBackup::RealizaRestore),
        Campo("Criptografar", &TPlanoBackup::Criptografar),
        Campo("IgnoraFalhasSecundario", &TPlanoBackup::IgnoraFalhasSecundario),
        Campo("NovaTentativa", &TPlanoBackup::NovaTentativa),
        Campo("Tentativas", &TPlanoBackup::Tentativas),
        Campo("TempoTentativas", &TPlanoBackup::TempoTentativas),
        Campo("Origem", &TPlanoBackup::Origem),
        Campo("SenhaCriptografia", &TPlanoBackup::SenhaCriptografia),
    });
    return tabela;
}

TParametrosConexao TPlanoBackup::LoginOrigem() const {
    TParametrosConexao login;
    login.Database = Origem;
    login.User_Name = UsuarioBD;
    // An empty password skips the scrambler, so a plan without one gets its login even when no key
    // is set.
    login.Password = SenhaBD.empty() ? std::string() : TCriptografia::get().decriptaString(SenhaBD);
    return login;
}

// Destroys the entries, so pointers into this list, such as those ProximaDiaria returns, dangle
// afterwards.
bool TPlanoBackup::LimpaListaAgendamentos() {
    Agendamentos.clear();
    return true;
}

bool TPlanoBackup::LimpaListaFeriados() {
    Feriados.clear();
    return true;
}

}  // namespace tv
