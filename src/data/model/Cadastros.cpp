// Property tables of the settings, company, user and recipient entities.
#include <algorithm>

#include "data/model/Configuracoes.h"
#include "data/model/Email.h"
#include "data/model/Empresa.h"
#include "data/model/Paralogin.h"
#include "data/model/Usuario.h"

namespace tv {

// The table is built on the first call and shared by all later ones; the language makes that first
// construction happen once even when threads meet here.
const TTabelaPropriedades& TConfiguracoes::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TConfiguracoes>({
        Campo("Valor", &TConfiguracoes::Valor),
        Campo("Nome", &TConfiguracoes::Nome),
    });
    return tabela;
}

// The passwords Senhaproxy and Senhawebserviceqvx are entries like the others, so code that walks
// the properties meets them among the ordinary settings.
const TTabelaPropriedades& TParalogin::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TParalogin>({
        Campo("Ip", &TParalogin::Ip),
        Campo("Hostname", &TParalogin::Hostname),
        Campo("Porta", &TParalogin::Porta),
        Campo("Tempomaxidle", &TParalogin::Tempomaxidle),
        Campo("Diasvencimento", &TParalogin::Diasvencimento),
        Campo("Webserviceqvx", &TParalogin::Webserviceqvx),
        Campo("Utilizaproxy", &TParalogin::Utilizaproxy),
        Campo("Proxy", &TParalogin::Proxy),
        Campo("Portaproxy", &TParalogin::Portaproxy),
        Campo("Autenticacaoproxy", &TParalogin::Autenticacaoproxy),
        Campo("Usuarioproxy", &TParalogin::Usuarioproxy),
        Campo("Senhaproxy", &TParalogin::Senhaproxy),
        Campo("Wsqvxversaocliente", &TParalogin::Wsqvxversaocliente),
        Campo("Linkwebserviceqvx", &TParalogin::Linkwebserviceqvx),
        Campo("Usuariowebserviceqvx", &TParalogin::Usuariowebserviceqvx),
        Campo("Senhawebserviceqvx", &TParalogin::Senhawebserviceqvx),
    });
    return tabela;
}

// There are two separate pairs of credentials, QVXCLOUD_Usuario with QVXCLOUD_Senha and
// UsuarioUpload with SenhaUpload. Swapping members between entries would still compile, since the
// name is only text.
const TTabelaPropriedades& TEmpresa::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TEmpresa>({
        Campo("QVXCLOUD_Senha", &TEmpresa::QVXCLOUD_Senha),
        Campo("CNPJ", &TEmpresa::CNPJ),
        Campo("QVXCLOUD_Usuario", &TEmpresa::QVXCLOUD_Usuario),
        Campo("CodigoQVX", &TEmpresa::CodigoQVX),
        Campo("ID", &TEmpresa::ID),
        Campo("Nome", &TEmpresa::Nome),
        Campo("RazaoSocial", &TEmpresa::RazaoSocial),
        Campo("EmailSuporte", &TEmpresa::EmailSuporte),
        Campo("EmailRespCliente", &TEmpresa::EmailRespCliente),
        Campo("UsuarioUpload", &TEmpresa::UsuarioUpload),
        Campo("SenhaUpload", &TEmpresa::SenhaUpload),
    });
    return tabela;
}

// Permissions have no entry here; they are answered by TPermissaoList::VerificaPermissao.
const TTabelaPropriedades& TUsuario::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TUsuario>({
        Campo("ID", &TUsuario::ID),
        Campo("Senha", &TUsuario::Senha),
        Campo("Nome", &TUsuario::Nome),
        Campo("Ativo", &TUsuario::Ativo),
    });
    return tabela;
}

const TTabelaPropriedades& TEmailNotificacao::Tabela() {
    static const auto tabela = TTabelaPropriedades::De<TEmailNotificacao>({
        Campo("Email", &TEmailNotificacao::Email),
        Campo("ID", &TEmailNotificacao::ID),
        Campo("Nome", &TEmailNotificacao::Nome),
    });
    return tabela;
}

// The first entry for the functionality decides. If it is listed twice, first refused and then
// granted, the answer is false. A functionality with no entry is refused, and null entries are
// passed over.
bool TPermissaoList::VerificaPermissao(TPermissoesUsuario pFuncionalidade) const {
    const auto item = std::find_if(Itens.begin(), Itens.end(), [&](const std::unique_ptr<TPermissao>& p) {
        return p && p->Funcionalidade == pFuncionalidade;
    });
    // The end test must come first, because there is no entry to read when the search found
    // nothing.
    return item != Itens.end() && (*item)->PossuiPermissao;
}

// Appends without looking for an equal ID or address, so repeated calls give repeated recipients.
// The reference returned stays valid while the list grows, since growth moves the owning pointers
// and not the objects; it ends when the entry is removed or the list destroyed.
TEmailNotificacao& TEmailList::Adiciona(int32_t pID, std::string pNome, std::string pEmail) {
    // The recipient is complete before it enters Itens, so a failure while creating it leaves the
    // list as it was.
    auto item = std::make_unique<TEmailNotificacao>();
    item->ID = pID;
    item->Nome = std::move(pNome);
    item->Email = std::move(pEmail);
    return *Itens.emplace_back(std::move(item));
}

}  // namespace tv
