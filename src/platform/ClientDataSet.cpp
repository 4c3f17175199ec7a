/*
 * Builds a table in memory from definitions given by hand or from a query's fields and rows. The
 * definitions are kept here, while fields and rows are handed to TLinhasEmMemoria, fields first.
 * ValorDoCampo links the two sides, turning a query's current field into a value that can be
 * stored.
 */
#include "platform/ClientDataSet.h"

#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"

namespace tv {

// Related types share one stored form: every integer width becomes the large integer, and text,
// memo and blob become a string. NULL and ftUnknown both give the empty variant.
TValorSql ValorDoCampo(const TField& pCampo) {
    if (pCampo.IsNull()) return std::monostate{};
    switch (pCampo.DataType()) {
        case TFieldType::ftUnknown: return std::monostate{};
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint: return pCampo.AsLargeInt();
        case TFieldType::ftBCD: return pCampo.AsBCD().Valor;
        case TFieldType::ftFloat: return pCampo.AsFloat();
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftTimeStamp: return pCampo.AsDateTime();
        case TFieldType::ftBoolean: return pCampo.AsBoolean();
        case TFieldType::ftFixedChar:
        case TFieldType::ftString:
        case TFieldType::ftMemo:
        case TFieldType::ftBlob: return pCampo.AsString();
    }
    return std::monostate{};
}

void TClientDataSet::CreateDataSet() {
    if (vDefinicoes.empty()) throw EDatabaseError("A tabela em memória não tem campos definidos");
    CriaCampos(vDefinicoes);
    Abre({});
}

void TClientDataSet::Close() { Fecha(); }

void TClientDataSet::EmptyDataSet() {
    ExigeAberto("EmptyDataSet");
    Abre({});
}

void TClientDataSet::ClearFields() {
    Fecha();
    RemoveCampos();
    vDefinicoes.clear();
}

// The old contents go first, and the new rows gather in a local vector, so the table opens only
// once the query has been read through. An empty query still gives an open table with its fields.
void TClientDataSet::CarregaDe(TSQLQuery& pConsulta) {
    ClearFields();
    std::vector<TLinhaSql> linhas;
    for (int i = 0; i < pConsulta.FieldCount(); ++i) {
        const TField& campo = pConsulta.Fields(i);
        vDefinicoes.push_back({campo.FieldName(), campo.DataType(), campo.Size(), campo.Scale()});
    }
    if (!pConsulta.IsEmpty()) {
        for (pConsulta.First(); !pConsulta.Eof(); pConsulta.Next()) {
            TLinhaSql linha;
            for (int i = 0; i < pConsulta.FieldCount(); ++i) linha.push_back(ValorDoCampo(pConsulta.Fields(i)));
            linhas.push_back(std::move(linha));
        }
    }
    CriaCampos(vDefinicoes);
    Abre(std::move(linhas));
}

void TClientDataSet::AppendRecord(std::vector<TValorSql> pValores) {
    ExigeAberto("AppendRecord");
    if (pValores.size() > static_cast<std::size_t>(FieldCount()))
        throw EDatabaseError("Valores demais para os campos da tabela em memória");
    Acrescenta(std::move(pValores));
}

}  // namespace tv
