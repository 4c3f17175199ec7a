#include "platform/ClientDataSet.h"

#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"

namespace tv {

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

void TClientDataSet::CriaCampos() {
    vCampos.clear();
    for (std::size_t i = 0; i < vDefinicoes.size(); ++i) {
        const TDefinicaoCampo& d = vDefinicoes[i];
        vCampos.push_back(std::make_unique<TField>(d.Nome, d.Tipo, d.Tamanho, d.Escala, &vLinhaAtual, i));
    }
}

void TClientDataSet::Posiciona(std::size_t pIndice) {
    vIndice = pIndice;
    vLinhaAtual = vIndice < vLinhas.size() ? &vLinhas[vIndice] : (vLinhas.empty() ? nullptr : &vLinhas.back());
}

void TClientDataSet::CreateDataSet() {
    if (vDefinicoes.empty()) throw EDatabaseError("A tabela em memória não tem campos definidos");
    CriaCampos();
    vLinhas.clear();
    vAtivo = true;
    Posiciona(0);
}

void TClientDataSet::Close() {
    vLinhas.clear();
    vAtivo = false;
    Posiciona(0);
}

void TClientDataSet::EmptyDataSet() {
    if (!vAtivo) throw EDatabaseError("A tabela em memória está fechada");
    vLinhas.clear();
    Posiciona(0);
}

void TClientDataSet::ClearFields() {
    Close();
    vCampos.clear();
    vDefinicoes.clear();
}

void TClientDataSet::CarregaDe(TSQLQuery& pConsulta) {
    ClearFields();
    for (int i = 0; i < pConsulta.FieldCount(); ++i) {
        const TField& campo = pConsulta.Fields(i);
        vDefinicoes.push_back({campo.FieldName(), campo.DataType(), campo.Size(), campo.Scale()});
    }
    CriaCampos();
    if (!pConsulta.IsEmpty()) {
        for (pConsulta.First(); !pConsulta.Eof(); pConsulta.Next()) {
            TLinhaSql linha;
            for (int i = 0; i < pConsulta.FieldCount(); ++i) linha.push_back(ValorDoCampo(pConsulta.Fields(i)));
            vLinhas.push_back(std::move(linha));
        }
    }
    vAtivo = true;
    Posiciona(0);
}

void TClientDataSet::AppendRecord(std::vector<TValorSql> pValores) {
    if (!vAtivo) throw EDatabaseError("A tabela em memória está fechada");
    if (pValores.size() > vCampos.size())
        throw EDatabaseError("Valores demais para os campos da tabela em memória");
    pValores.resize(vCampos.size());
    vLinhas.push_back(std::move(pValores));
    Posiciona(vLinhas.size() - 1);
}

void TClientDataSet::First() {
    if (!vAtivo) throw EDatabaseError("A tabela em memória está fechada");
    Posiciona(0);
}

void TClientDataSet::Next() {
    if (!vAtivo) throw EDatabaseError("A tabela em memória está fechada");
    if (vIndice < vLinhas.size()) Posiciona(vIndice + 1);
}

TField& TClientDataSet::Fields(int pIndice) {
    if (pIndice < 0 || pIndice >= FieldCount()) throw EDatabaseError("Índice de campo fora da lista");
    return *vCampos[static_cast<std::size_t>(pIndice)];
}

TField* TClientDataSet::FindField(std::string_view pNome) { return ProcuraCampo(vCampos, pNome); }

TField& TClientDataSet::FieldByName(std::string_view pNome) {
    if (!vAtivo) throw EDatabaseError("A tabela em memória está fechada");
    return CampoPorNome(vCampos, pNome);
}

}  // namespace tv
