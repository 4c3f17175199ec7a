/*
 * Asks the update-check service for a file's data and copies the reply into an ArquivoItem.
 * CriaClienteWebServiceConfluxo settles the address and returns a client that callers see only
 * through the abstract interface. Its retornaVersao builds the request, sends it to the stored
 * destination and lets LeArquivoItem read the return value.
 */
#include "service/ws/WebServiceConfluxo.h"

#include "platform/Texto.h"

namespace tv::ws {

// A const at namespace scope would be private to this file; the extern declarations in the header
// are what make these two visible elsewhere.
const char* const NamespaceServicoConfluxo = "http://service.integracao.confluxo.qvxzavevezodev.com.br";
const char* const NamespaceModeloConfluxo = "http://model.integracao.confluxo.qvxzavevezodev.com.br";

namespace {

class TClienteConfluxo final : public WebServiceConfluxo {
public:
    explicit TClienteConfluxo(TDestinoSoap pDestino) : vDestino(std::move(pDestino)) {}

    ArquivoItem retornaVersao(int32_t grupo, const std::string& complemento) override {
        // The last argument is the SOAP action, empty for this service.
        TRequisicaoSoap requisicao(TEstiloSoap::DocumentLiteral, NamespaceServicoConfluxo, "retornaVersao", "");
        requisicao.Inteiro(requisicao.Operacao(), "grupo", grupo);
        requisicao.Texto(requisicao.Operacao(), "complemento", complemento);
        return LeArquivoItem(ChamaSoap(vDestino, requisicao).Retorno());
    }

private:
    TDestinoSoap vDestino;
};

}  // namespace

// The header and the user are nested elements, each fetched once and then read member by member.
// The strings given to Membro must match the reply's element names exactly, whatever the fields
// are called here.
ArquivoItem LeArquivoItem(const TValorSoap& pValor) {
    ArquivoItem item;
    const TValorSoap cabecalho = pValor.Membro("arquivoCabecalho");
    item.arquivoCabecalho.descricao = cabecalho.Membro("descricao").Texto();
    item.arquivoCabecalho.id_arquivo_cabecalho = cabecalho.Membro("id_arquivo_cabecalho").Inteiro();
    item.arquivoCabecalho.observacao = cabecalho.Membro("observacao").Texto();
    item.complemento = pValor.Membro("complemento").Texto();
    item.data_alteracao = pValor.Membro("data_alteracao").DataHora();
    item.extensao = pValor.Membro("extensao").Texto();
    item.id_arquivo_item = pValor.Membro("id_arquivo_item").Inteiro();
    item.local_arquivo = pValor.Membro("local_arquivo").Texto();
    item.nome = pValor.Membro("nome").Texto();
    const TValorSoap usuario = pValor.Membro("usuario");
    item.usuario.funcionario = usuario.Membro("funcionario").Texto();
    item.usuario.id = usuario.Membro("id").Inteiro();
    item.usuario.login = usuario.Membro("login").Texto();
    item.usuario.nivelPermissao = usuario.Membro("nivelPermissao").Inteiro();
    item.usuario.password = usuario.Membro("password").Texto();
    item.usuario.setor = usuario.Membro("setor").Texto();
    item.versao = pValor.Membro("versao").Texto();
    return item;
}

std::unique_ptr<WebServiceConfluxo> CriaClienteWebServiceConfluxo(bool UseWSDL, const std::string& Addr,
                                                                  const std::string& pEnderecoLocal,
                                                                  const std::string& pArquivoCA) {
    // Trimmed before the choice, so an Addr of blanks alone also selects the local service.
    const std::string endereco = Apara(Addr).empty() ? Apara(pEnderecoLocal) : Apara(Addr);
    TDestinoSoap destino;
    // Without UseWSDL the address is used as it stands, so a "?wsdl" at its end would be kept.
    destino.Endereco = UseWSDL ? EnderecoDoServico(endereco) : endereco;
    destino.ArquivoCA = pArquivoCA;
    return std::make_unique<TClienteConfluxo>(std::move(destino));
}

}  // namespace tv::ws
