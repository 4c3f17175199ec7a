#include "data/dao/Condicao.h"

#include <limits>

#include "platform/SqlConsulta.h"
#include "platform/SqlErro.h"

namespace tv {

TCondicao TCondicao::TodasLinhas() {
    TCondicao condicao;
    condicao.vTodas = true;
    return condicao;
}

TCondicao& TCondicao::Parametro(std::string pNome, TValor pValor) {
    vParametros.emplace_back(std::move(pNome), std::move(pValor));
    return *this;
}

void TCondicao::AcrescentaWhere(TSQLQuery& pQry) const {
    if (!vTexto.empty()) pQry.AddSQL(" Where " + vTexto);
}

void TCondicao::VinculaParametros(TSQLQuery& pQry) const {
    for (const auto& [nome, valor] : vParametros) {
        TParam& parametro = pQry.ParamByName(nome);
        if (parametro.Atribuido())
            throw EDatabaseError("O parâmetro :" + nome + " da condição repete um parâmetro do comando");
        VinculaValor(parametro, valor);
    }
}

void VinculaValor(TParam& pParametro, const TValor& pValor) {
    if (const auto* b = std::get_if<bool>(&pValor)) {
        pParametro.AsInteger(*b ? 1 : 0);
    } else if (const auto* i = std::get_if<int64_t>(&pValor)) {
        if (*i >= std::numeric_limits<int32_t>::min() && *i <= std::numeric_limits<int32_t>::max())
            pParametro.AsInteger(static_cast<int32_t>(*i));
        else
            pParametro.AsLargeInt(*i);
    } else if (const auto* d = std::get_if<double>(&pValor)) {
        pParametro.AsFloat(*d);
    } else if (const auto* s = std::get_if<std::string>(&pValor)) {
        pParametro.AsString(*s);
    } else if (const auto* h = std::get_if<TValorDataHora>(&pValor)) {
        pParametro.AsDateTime(h->Valor);
    } else {
        pParametro.Clear();
    }
}

}  // namespace tv
