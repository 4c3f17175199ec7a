/*
 * Turns a list of column descriptions into insert and update texts, and moves values between a
 * published object and a query. The texts name each parameter after its column and the binding
 * looks it up by that name, so a statement must be bound with the same list it was built from.
 * Reading and binding both switch on the property's kind, so a change to one conversion needs its
 * counterpart in the other.
 */
#include "data/dao/ColunasDAO.h"

#include "platform/Excecao.h"
#include "platform/SqlConsulta.h"
#include "platform/TextoWin1252.h"

namespace tv {

namespace {

// An object-kind property is refused just as a missing one is, so the Objeto cases in the two
// switches below are never reached.
const TPropriedade& PropriedadeDa(const TObjetoPublicado& pObjeto, const TColuna& pColuna) {
    const std::string& nome = pColuna.Propriedade.empty() ? pColuna.Nome : pColuna.Propriedade;
    const TPropriedade* propriedade = pObjeto.Propriedades().Procura(nome);
    if (!propriedade || propriedade->Tipo == TTipoPropriedade::Objeto)
        throw Exception("A classe " + pObjeto.ClassName() + " não publica a propriedade " + nome + " da coluna " +
                        pColuna.Nome);
    return *propriedade;
}

// With pAtribuicao the prefix pAntes is ignored: columns A and B give "A = :A, B = :B". Without
// it, a prefix of ":" gives ":A, :B", and an empty prefix gives "A, B".
std::string Lista(const TColunas& pColunas, const std::string& pAntes, bool pAtribuicao) {
    std::string texto;
    for (const TColuna& coluna : pColunas) {
        if (!texto.empty()) texto += ", ";
        texto += pAtribuicao ? coluna.Nome + " = :" + coluna.Nome : pAntes + coluna.Nome;
    }
    return texto;
}

}  // namespace

// Table and column names enter the text as they are; values travel only as parameters.
std::string TextoInsert(const std::string& pTabela, const TColunas& pColunas, bool pRetornaID) {
    std::string texto = "INSERT INTO " + pTabela + " (" + Lista(pColunas, "", false) + ") VALUES (" +
                        Lista(pColunas, ":", false) + ")";
    if (pRetornaID) texto += "\nRETURNING ID";
    return texto;
}

std::string TextoUpdate(const std::string& pTabela, const TColunas& pColunas) {
    return "UPDATE " + pTabela + " SET " + Lista(pColunas, "", true);
}

void PreencheDasColunas(TObjetoPublicado& pObjeto, TGenericDAOBase& pDAO, TSQLQuery& pQry,
                        const TColunas& pColunas) {
    for (const TColuna& coluna : pColunas) {
        const TPropriedade& propriedade = PropriedadeDa(pObjeto, coluna);
        const TResult& valor = pDAO.RetornaValor(pQry, coluna.Nome);
        TValor lido;
        switch (propriedade.Tipo) {
            // Any number other than 1 reads as false, so a column holding 2 would be written back
            // as 0.
            case TTipoPropriedade::Booleano: lido = valor.AsInteger() == 1; break;
            case TTipoPropriedade::Inteiro:
            case TTipoPropriedade::Enumeracao: lido = static_cast<int64_t>(valor.AsInteger()); break;
            case TTipoPropriedade::Real: lido = valor.AsFloat(); break;
            case TTipoPropriedade::Texto: lido = valor.AsString(); break;
            case TTipoPropriedade::DataHora:
                lido = TValorDataHora{coluna.Forma == TFormaColuna::Data ? valor.AsDate() : valor.AsDateTime()};
                break;
            case TTipoPropriedade::Objeto: break;
        }
        propriedade.Escreve(pObjeto, lido);
    }
}

void VinculaColunas(TSQLQuery& pQry, const TObjetoPublicado& pObjeto, const TColunas& pColunas) {
    for (const TColuna& coluna : pColunas) {
        const TPropriedade& propriedade = PropriedadeDa(pObjeto, coluna);
        // The std::get calls below throw std::bad_variant_access if the value held is not of the
        // type the property's kind implies.
        const TValor valor = propriedade.Le(pObjeto);
        TParam& parametro = pQry.ParamByName(coluna.Nome);
        switch (propriedade.Tipo) {
            case TTipoPropriedade::Booleano: parametro.AsInteger(std::get<bool>(valor) ? 1 : 0); break;
            case TTipoPropriedade::Inteiro:
            // VinculaValor picks the integer width from the value, so a number beyond 32 bits is
            // bound whole.
            case TTipoPropriedade::Enumeracao: VinculaValor(parametro, valor); break;
            case TTipoPropriedade::Real: parametro.AsFloat(std::get<double>(valor)); break;
            case TTipoPropriedade::Texto: {
                const std::string& texto = std::get<std::string>(valor);
                if (coluna.Forma == TFormaColuna::Memo)
                    parametro.AsMemo(AjustaParaWin1252(texto));
                else if (coluna.Forma == TFormaColuna::Ajustado)
                    parametro.AsString(AjustaParaWin1252(texto));
                else
                    parametro.AsString(texto);
                break;
            }
            case TTipoPropriedade::DataHora: {
                const TDateTime data = std::get<TValorDataHora>(valor).Valor;
                if (coluna.Forma == TFormaColuna::Data)
                    parametro.AsDate(data);
                else
                    parametro.AsDateTime(data);
                break;
            }
            case TTipoPropriedade::Objeto: break;
        }
    }
}

// The parameters must be bound before this call, because opening the query is what runs the
// insert. The object is left unchanged when no row comes back, or when its ID property is absent
// or read-only.
void InsereRetornandoID(TSQLQuery& pQry, TObjetoPublicado& pObjeto) {
    pQry.Open();
    if (pQry.IsEmpty()) return;
    const TPropriedade* id = pObjeto.Propriedades().Procura("ID");
    if (id && !id->SomenteLeitura()) id->Escreve(pObjeto, static_cast<int64_t>(pQry.FieldByName("ID").AsInteger()));
}

}  // namespace tv
