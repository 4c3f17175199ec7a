/*
 * Converts the registration records to and from SOAP nodes, one function per record and direction.
 * Readers fetch members by name from a TValorSoap, so the order in the reply does not matter and
 * absent members become empty, false or 0. Writers append members to a TRequisicaoSoap in a fixed
 * order. The customer functions call the list functions, which in turn handle one module at a
 * time.
 */
#include "service/ws/ModeloRegistro.h"

namespace tv::ws {

namespace {

// Type namespaces for the writers; the module one serves both the array's item type and each
// item's own type.
const std::string NsInfoCliente = "urn:UClassInfoCliente";
const std::string NsInfoModulo = "urn:UClassInfoModulo";

// Fills a node the caller has already created. The order of these calls is the order of the
// members on the wire, so a new field belongs at its place in the record.
void EscreveInfoModulo(TRequisicaoSoap& pRequisicao, pugi::xml_node pNo, const TInfoModulo& pModulo) {
    pRequisicao.Texto(pNo, "CodCliente", pModulo.CodCliente);
    pRequisicao.Texto(pNo, "CodSistema", pModulo.CodSistema);
    pRequisicao.Booleano(pNo, "AtualizaVersao", pModulo.AtualizaVersao);
    pRequisicao.Texto(pNo, "VersaoAtual", pModulo.VersaoAtual);
    pRequisicao.Texto(pNo, "TipoVersaoAtual", pModulo.TipoVersaoAtual);
    pRequisicao.DataHora(pNo, "DataUltimaAtualizacao", pModulo.DataUltimaAtualizacao);
    pRequisicao.Texto(pNo, "VersaoDisponivel", pModulo.VersaoDisponivel);
    pRequisicao.Texto(pNo, "TipoVersaoDisponivel", pModulo.TipoVersaoDisponivel);
    pRequisicao.Texto(pNo, "LinkDownload", pModulo.LinkDownload);
}

}  // namespace

// A malformed boolean or date raises EConvertError from here, so the caller gets no half-filled
// record.
TInfoModulo LeInfoModulo(const TValorSoap& pValor) {
    TInfoModulo modulo;
    modulo.CodCliente = pValor.Membro("CodCliente").Texto();
    modulo.CodSistema = pValor.Membro("CodSistema").Texto();
    modulo.AtualizaVersao = pValor.Membro("AtualizaVersao").Booleano();
    modulo.VersaoAtual = pValor.Membro("VersaoAtual").Texto();
    modulo.TipoVersaoAtual = pValor.Membro("TipoVersaoAtual").Texto();
    modulo.DataUltimaAtualizacao = pValor.Membro("DataUltimaAtualizacao").DataHora();
    modulo.VersaoDisponivel = pValor.Membro("VersaoDisponivel").Texto();
    modulo.TipoVersaoDisponivel = pValor.Membro("TipoVersaoDisponivel").Texto();
    modulo.LinkDownload = pValor.Membro("LinkDownload").Texto();
    return modulo;
}

// Nil items are skipped, so the result can be shorter than the array and its positions need not
// match: three items with the second nil give two records. An absent list gives an empty vector.
TListModulos LeListModulos(const TValorSoap& pValor) {
    TListModulos modulos;
    for (const TValorSoap& item : pValor.Itens())
        if (!item.Nulo()) modulos.push_back(LeInfoModulo(item));
    return modulos;
}

// CodCliente also occurs inside each module, but Membro looks at direct children alone, so the two
// levels do not mix. An error in one module makes the whole customer fail.
TInfoCliente LeInfoCliente(const TValorSoap& pValor) {
    TInfoCliente cliente;
    cliente.CodCliente = pValor.Membro("CodCliente").Texto();
    cliente.CGCCPF = pValor.Membro("CGCCPF").Texto();
    cliente.BackupAutomatico = pValor.Membro("BackupAutomatico").Booleano();
    cliente.QuantidadeBackup = pValor.Membro("QuantidadeBackup").Inteiro();
    cliente.LimiteVersoesAnteriores = pValor.Membro("LimiteVersoesAnteriores").Texto();
    cliente.AtualizaVersao = pValor.Membro("AtualizaVersao").Booleano();
    cliente.DataUltimaConsulta = pValor.Membro("DataUltimaConsulta").DataHora();
    cliente.Data_Agendamento = pValor.Membro("Data_Agendamento").DataHora();
    cliente.Hora_Agendamento = pValor.Membro("Hora_Agendamento").Texto();
    cliente.ListaModulos = LeListModulos(pValor.Membro("ListaModulos"));
    return cliente;
}

TParamAtualizador LeParamAtualizador(const TValorSoap& pValor) {
    TParamAtualizador parametros;
    parametros.CaminhoVandoro = pValor.Membro("CaminhoVandoro").Texto();
    parametros.CaminhoAtualizadorBD = pValor.Membro("CaminhoAtualizadorBD").Texto();
    return parametros;
}

void EscreveListModulos(TRequisicaoSoap& pRequisicao, pugi::xml_node pPai, const char* pNome,
                        const TListModulos& pModulos) {
    // The size is written into the array's type attribute, so it must equal the number of items
    // added below. An empty vector still writes the list element, with size 0.
    const pugi::xml_node lista = pRequisicao.Lista(pPai, pNome, NsInfoModulo, "TInfoModulo", pModulos.size());
    for (const auto& modulo : pModulos)
        EscreveInfoModulo(pRequisicao, pRequisicao.Item(lista, NsInfoModulo, "TInfoModulo"), modulo);
}

void EscreveInfoCliente(TRequisicaoSoap& pRequisicao, pugi::xml_node pPai, const char* pNome,
                        const TInfoCliente& pCliente) {
    // In a fresh RpcEncoded request this structure takes prefix NS2, the module list NS3 and its
    // items NS4, NS5 and so on.
    const pugi::xml_node no = pRequisicao.Estrutura(pPai, pNome, NsInfoCliente, "TInfoCliente");
    pRequisicao.Texto(no, "CodCliente", pCliente.CodCliente);
    pRequisicao.Texto(no, "CGCCPF", pCliente.CGCCPF);
    pRequisicao.Booleano(no, "BackupAutomatico", pCliente.BackupAutomatico);
    pRequisicao.Inteiro(no, "QuantidadeBackup", pCliente.QuantidadeBackup);
    pRequisicao.Texto(no, "LimiteVersoesAnteriores", pCliente.LimiteVersoesAnteriores);
    pRequisicao.Booleano(no, "AtualizaVersao", pCliente.AtualizaVersao);
    pRequisicao.DataHora(no, "DataUltimaConsulta", pCliente.DataUltimaConsulta);
    pRequisicao.DataHora(no, "Data_Agendamento", pCliente.Data_Agendamento);
    pRequisicao.Texto(no, "Hora_Agendamento", pCliente.Hora_Agendamento);
    EscreveListModulos(pRequisicao, no, "ListaModulos", pCliente.ListaModulos);
}

}  // namespace tv::ws
