/*
 * Maps the fields of the cloud records to their JSON keys and holds the operations that do more
 * than store a value: date texts, the rewording of log texts and the constructors of a reported
 * plan. Each Descricao hands pointers to private fields to the JSON conversion, which therefore
 * reads and writes the fields directly, without the accessors. So a date that arrives stays
 * unchecked text until its getter parses it. Renaming a key here changes both what is sent and
 * what is recognised on reading.
 */
#include "service/cloud/ModelQVXCloudRegistros.h"

#include <cctype>

#include "foundation/DateUtil.h"

namespace tv::cloud {

using namespace json;

namespace {

// Replaces every occurrence of pDe, ignoring ASCII case, by pPara.
std::string SubstituiIgnorandoCaixa(const std::string& pTexto, const std::string& pDe,
                                    const std::string& pPara) {
    // Each byte maps to one byte, so positions found in the lowered copy are valid in pTexto too.
    // The cast keeps the bytes of accented letters from reaching tolower as negative values.
    auto minusculo = [](std::string s) {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string texto = minusculo(pTexto);
    const std::string de = minusculo(pDe);
    std::string saida;
    size_t inicio = 0;
    // Copies the original text between matches, so its case survives there. The search resumes
    // right after a match, which needs a non-empty pDe to move forward.
    for (size_t achado; (achado = texto.find(de, inicio)) != std::string::npos; inicio = achado + de.size())
        saida.append(pTexto, inicio, achado - inicio).append(pPara);
    return saida.append(pTexto, inicio, std::string::npos);
}

}  // namespace

std::string TextoDeData(TDateTime pValor) {
    // Minutes are nn because mm is the month; 1.5 gives "1899-12-31 12:00:00".
    return FormatDateTime("yyyy-mm-dd hh:nn:ss", pValor);
}

TDateTime DataDeTexto(const std::string& pTexto) {
    // A date field is empty when it arrived as JSON null, or was never set in a record whose
    // constructor does not fill it.
    if (pTexto.empty()) return 0;
    return TDateUtil::StrToDateFormat(pTexto, '-', ':', "YYYY-MM-DD", "HH:NN:SS");
}

const TDescritorJson<TPlano>& TPlano::Descricao() {
    static const TDescritorJson<TPlano> d{
        Logico("ativo", &TPlano::FAtivo),        Numero("codigoSac", &TPlano::FCodigoSac),
        Texto("descricao", &TPlano::FDescricao), Numero("id", &TPlano::FId),
        Numero("tamanho", &TPlano::FTamanho),
    };
    return d;
}

// codigoClienteSac is read as an int32_t, so a fraction or a number out of that range raises,
// while the plan's codigoSac accepts both.
const TDescritorJson<TEmpresa>& TEmpresa::Descricao() {
    static const TDescritorJson<TEmpresa> d{
        Logico("ativo", &TEmpresa::FAtivo),
        Texto("bairro", &TEmpresa::FBairro),
        Texto("cep", &TEmpresa::FCep),
        Texto("cidade", &TEmpresa::FCidade),
        Texto("cnpj", &TEmpresa::FCnpj),
        Inteiro("codigoClienteSac", &TEmpresa::FCodigoClienteSac),
        Texto("codigoIbge", &TEmpresa::FCodigoIbge),
        Texto("complemento", &TEmpresa::FComplemento),
        Texto("csc", &TEmpresa::FCsc),
        Texto("endereco", &TEmpresa::FEndereco),
        Texto("estado", &TEmpresa::FEstado),
        Texto("idToken", &TEmpresa::FIdToken),
        Texto("nomeFantasia", &TEmpresa::FNomeFantasia),
        Texto("numero", &TEmpresa::FNumero),
        Texto("razaoSocial", &TEmpresa::FRazaoSocial),
        Texto("telefone", &TEmpresa::FTelefone),
        Texto("diretorio", &TEmpresa::FDiretorio),
    };
    return d;
}

// The JSON text carries senhaCripto, so the output of ToJsonString must stay out of the logs as
// well.
const TDescritorJson<TBackup>& TBackup::Descricao() {
    static const TDescritorJson<TBackup> d{
        Numero("id", &TBackup::FId),
        Texto("data", &TBackup::FData),
        Texto("descricao", &TBackup::FDescricao),
        Texto("uniqueID", &TBackup::FUniqueID),
        Texto("nomeArquivo", &TBackup::FNomeArquivo),
        Texto("senhaCripto", &TBackup::FSenhaCripto),
        Texto("status", &TBackup::FStatus),
        Numero("tamanhoArquivo", &TBackup::FTamanhoArquivo),
        Texto("md5", &TBackup::FMd5),
        Texto("tipoBackup", &TBackup::FTipoBackup),
        Texto("dataAgendado", &TBackup::FDataAgendado),
    };
    return d;
}

const TDescritorJson<TLog>& TLog::Descricao() {
    static const TDescritorJson<TLog> d{
        Numero("id", &TLog::FId),           Texto("data", &TLog::FData),
        Texto("tipo", &TLog::FTipo),        Texto("uniqueID", &TLog::FUniqueID),
        Texto("observacao", &TLog::FObservacao), Texto("versao", &TLog::FVersao),
    };
    return d;
}

// Only the matched phrases are replaced; the text around them stays. An entry read from JSON does
// not pass here and keeps its text as received.
void TLog::observacao(std::string pValor) {
    FObservacao = std::move(pValor);
    // Texts without this exact word skip both searches, each of which copies and lowers the whole
    // text.
    if (FObservacao.find("Socket") != std::string::npos) {
        FObservacao = SubstituiIgnorandoCaixa(FObservacao, "Socket Error # 10053 Software caused connection abort",
                                              TextoConexaoAbortada + ", verifique a estabilidade da conexão");
        FObservacao = SubstituiIgnorandoCaixa(FObservacao, "Socket Error # 10054 Connection reset by peer",
                                              TextoConexaoReiniciada);
    }
    // Stands outside the test above because this message does not contain the word "Socket".
    FObservacao = SubstituiIgnorandoCaixa(FObservacao, "Error reading data from the connection.",
                                          "Não foi possível obter dados da conexão.");
}

// backup and empresa are converted through their own descriptions. JSON null leaves the pointer
// empty; another value that is not an object raises without naming the key.
const TDescritorJson<TRestauracao>& TRestauracao::Descricao() {
    static const TDescritorJson<TRestauracao> d{
        Numero("id", &TRestauracao::FId),
        Objeto("backup", &TRestauracao::FBackup),
        Objeto("empresa", &TRestauracao::FEmpresa),
        Texto("dataInicio", &TRestauracao::FDataInicio),
        Texto("dataFim", &TRestauracao::FDataFim),
        Texto("maquina", &TRestauracao::FMaquina),
        Texto("status", &TRestauracao::FStatus),
    };
    return d;
}

// DeJson starts from this constructor, so a JSON object without the date keys leaves "1899-12-30
// 00:00:00" in both fields, not an empty text.
TBackupCadastrado::TBackupCadastrado() {
    dataAgendado(0);
    dataProximoBackup(0);
}

TBackupCadastrado::TBackupCadastrado(bool pAtivo, const std::string& pUniqueID, const std::string& pCnpj)
    : TBackupCadastrado(pAtivo, pUniqueID, pCnpj, 0, 0) {}

TBackupCadastrado::TBackupCadastrado(bool pAtivo, const std::string& pUniqueID, const std::string& pCnpj,
                                     TDateTime pDataProximoBackup, TDateTime pDataUltimoBackup)
    : FEmpresa(std::make_unique<TEmpresa>()), FUniqueID(pUniqueID), FAtivo(pAtivo) {
    FEmpresa->cnpj(pCnpj);
    // The last backup is stored as dataAgendado, although it is the second date argument. Both
    // dates have the same type, so swapping them would still compile.
    dataAgendado(pDataUltimoBackup);
    dataProximoBackup(pDataProximoBackup);
}

const TDescritorJson<TBackupCadastrado>& TBackupCadastrado::Descricao() {
    static const TDescritorJson<TBackupCadastrado> d{
        Objeto("empresa", &TBackupCadastrado::FEmpresa),
        Numero("id", &TBackupCadastrado::FId),
        Texto("uniqueID", &TBackupCadastrado::FUniqueID),
        Logico("ativo", &TBackupCadastrado::FAtivo),
        Texto("dataAgendado", &TBackupCadastrado::FDataAgendado),
        Texto("dataProximoBackup", &TBackupCadastrado::FDataProximoBackup),
    };
    return d;
}

}  // namespace tv::cloud
