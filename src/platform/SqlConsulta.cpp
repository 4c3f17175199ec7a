#include "platform/SqlConsulta.h"

#include <algorithm>

#include "platform/SqlErro.h"
#include "platform/SqlExecucao.h"
#include "platform/SqlTextoParametros.h"
#include "platform/Texto.h"

namespace tv {

void TSQLQuery::SetSQLConnection(TSQLConnection* pConexao) {
    Close();
    vConexao = pConexao;
}

void TSQLQuery::SetSQL(std::string pTexto) {
    Close();
    vSQL = std::move(pTexto);
    ReleParametros(false);
}

void TSQLQuery::AddSQL(std::string_view pLinha) {
    Close();
    if (!vSQL.empty()) vSQL += '\n';
    vSQL += pLinha;
    ReleParametros(true);
}

void TSQLQuery::ReleParametros(bool pManterValores) {
    std::vector<std::unique_ptr<TParam>> novos;
    for (std::string& nome : NomesDosParametros(vSQL)) {
        auto existente = std::find_if(vParametros.begin(), vParametros.end(),
                                      [&](const std::unique_ptr<TParam>& p) { return p && p->Name() == nome; });
        if (pManterValores && existente != vParametros.end())
            novos.push_back(std::move(*existente));
        else
            novos.push_back(std::make_unique<TParam>(std::move(nome)));
    }
    vParametros = std::move(novos);
}

TParam* TSQLQuery::FindParam(std::string_view pNome) {
    const std::string nome = MaiusculasAscii(pNome);
    for (auto& parametro : vParametros)
        if (parametro->Name() == nome) return parametro.get();
    return nullptr;
}

TParam& TSQLQuery::ParamByName(std::string_view pNome) {
    if (TParam* parametro = FindParam(pNome)) return *parametro;
    throw EDatabaseError("Parâmetro '" + std::string(pNome) + "' não encontrado no comando");
}

std::vector<std::string> TSQLQuery::ParamNames() const {
    std::vector<std::string> nomes;
    for (const auto& parametro : vParametros) nomes.push_back(parametro->Name());
    return nomes;
}

void TSQLQuery::Executa(bool pExigeRegistros) {
    Close();
    vLinhasAfetadas = 0;
    if (!vConexao) throw EDatabaseError("Consulta sem conexão com o banco de dados");
    const bool comParametros = std::any_of(vParametros.begin(), vParametros.end(),
                                           [](const std::unique_ptr<TParam>& p) { return p->Atribuido(); });
    TResultadoSql resultado;
    if (comParametros) {
        const TSqlPosicional posicional = ParametrosPosicionais(vSQL);
        std::vector<const TParam*> valores;
        for (const std::string& nome : posicional.Nomes) {
            const TParam* parametro = FindParam(nome);
            if (!parametro->Atribuido()) throw EDatabaseError("Nenhum valor para o parâmetro '" + nome + "'");
            valores.push_back(parametro);
        }
        resultado = ExecutaComando(*vConexao, posicional.Texto, valores, pExigeRegistros);
    } else {
        resultado = ExecutaComando(*vConexao, vSQL, {}, pExigeRegistros);
    }
    vLinhasAfetadas = resultado.LinhasAfetadas;
    if (resultado.Campos.empty()) return;
    CriaCampos(resultado.Campos);
    Abre(std::move(resultado.Linhas));
}

void TSQLQuery::Open() { Executa(true); }

std::int64_t TSQLQuery::ExecSQL() {
    Executa(false);
    return vLinhasAfetadas;
}

void TSQLQuery::Close() {
    Fecha();
    RemoveCampos();
}

}  // namespace tv
