/*
 * Builds a warning that names the cloud address without its credentials, and logs it when the
 * address read from the service tasks is set but not https.
 */
#include "service/host/AvisoNuvemSemCriptografia.h"

#include <exception>

#include "foundation/LogArquivo.h"
#include "platform/CodificacaoUrl.h"
#include "platform/Texto.h"

namespace tv {

std::string TextoNuvemSemCriptografia(const std::string& pEndereco) {
    return "O endereço do QVX Cloud (configuração URLQVXCLOUD) \"" + EnderecoSemCredenciais(pEndereco) +
           "\" não usa https: a senha da conta, o segredo do cliente OAuth, os tokens de acesso e os arquivos de "
           "backup trafegam sem criptografia. Configure um endereço https.";
}

void AvisaNuvemSemCriptografia(const TObject* pOrigem, TTarefasServico& pTarefas) {
    std::string endereco;
    try {
        // Trimming makes an address of blanks count as unset, which logs nothing.
        endereco = Apara(pTarefas.EnderecoNuvem());
    } catch (const std::exception&) {
        return;
    }
    if (!endereco.empty() && !EnderecoHttps(endereco)) LogArquivo().Alerta(pOrigem, TextoNuvemSemCriptografia(endereco));
}

}  // namespace tv
