/*
 * Builds SOAP requests as pugixml trees, posts them over HTTP and reads the replies back as typed
 * values. TRequisicaoSoap creates the envelope in its constructor, and callers then hang values
 * under the nodes it returns, which are handles into its document. ChamaSoap serialises that tree,
 * sends it and hands the body to TRespostaSoap, which raises faults, indexes the ids and locates
 * the return value. TValorSoap objects then walk the tree, sharing ownership of the parsed
 * document so that their nodes stay valid.
 */
#include "service/ws/SoapCliente.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <unordered_map>

#include "platform/ClienteHttp.h"
#include "platform/Texto.h"

namespace tv::ws {

namespace {

// Written into requests, where the receiver compares them character by character. Replies are
// matched by local names, so these URIs are not checked on reading.
constexpr const char* NsEnvelope = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr const char* NsCodificacao = "http://schemas.xmlsoap.org/soap/encoding/";
constexpr const char* NsXsd = "http://www.w3.org/2001/XMLSchema";
constexpr const char* NsXsi = "http://www.w3.org/2001/XMLSchema-instance";

// Name without its prefix.
std::string_view NomeLocal(const char* pNome) {
    // "SOAP-ENV:Body" gives "Body". The result is a view into pNome and must not outlive it.
    const std::string_view nome = pNome;
    const size_t doisPontos = nome.find(':');
    return doisPontos == std::string_view::npos ? nome : nome.substr(doisPontos + 1);
}

// Searches direct children, not deeper levels. No match, or a null pNo, gives a null node, so
// lookups can be chained without a test in between.
pugi::xml_node FilhoLocal(pugi::xml_node pNo, std::string_view pNome) {
    for (pugi::xml_node filho = pNo.first_child(); filho; filho = filho.next_sibling())
        if (filho.type() == pugi::node_element && NomeLocal(filho.name()) == pNome) return filho;
    return {};
}

// Skips text and other nodes that are not elements, which may stand before the first child
// element.
pugi::xml_node PrimeiroElemento(pugi::xml_node pNo) {
    for (pugi::xml_node filho = pNo.first_child(); filho; filho = filho.next_sibling())
        if (filho.type() == pugi::node_element) return filho;
    return {};
}

// An attribute by its local name, whatever its prefix.
pugi::xml_attribute AtributoLocal(pugi::xml_node pNo, std::string_view pNome) {
    for (pugi::xml_attribute atributo = pNo.first_attribute(); atributo; atributo = atributo.next_attribute())
        if (NomeLocal(atributo.name()) == pNome) return atributo;
    return {};
}

std::string DoisDigitos(int pValor) {
    char texto[8];
    std::snprintf(texto, sizeof texto, "%02d", pValor);
    return texto;
}

// The local time's offset from UTC at that moment, as "+hh:mm" / "-hh:mm".
std::string DeslocamentoLocal(TDateTime pValor) {
    const std::time_t segundos = std::chrono::system_clock::to_time_t(ParaTimePoint(pValor));
    std::tm partes{};
    if (!::localtime_r(&segundos, &partes)) return "Z";
    // tm_gmtoff is in seconds east of UTC. The sign is taken apart first because / and % on a
    // negative number would both give negative parts: -12600 becomes -210 minutes, then 3 and 30,
    // written "-03:30".
    const long minutos = partes.tm_gmtoff / 60;
    const long absoluto = minutos < 0 ? -minutos : minutos;
    return std::string(minutos < 0 ? "-" : "+") + DoisDigitos(static_cast<int>(absoluto / 60)) + ":" +
           DoisDigitos(static_cast<int>(absoluto % 60));
}

// Reads pQuantidade digits at pPosicao; false when they are not there.
bool LeNumero(std::string_view pTexto, size_t& pPosicao, size_t pQuantidade, int& pValor) {
    // pPosicao moves only on success. The digits are checked beforehand because from_chars would
    // accept a minus sign or stop early at a letter.
    if (pPosicao + pQuantidade > pTexto.size()) return false;
    for (size_t i = pPosicao; i < pPosicao + pQuantidade; ++i)
        if (pTexto[i] < '0' || pTexto[i] > '9') return false;
    std::from_chars(pTexto.data() + pPosicao, pTexto.data() + pPosicao + pQuantidade, pValor);
    pPosicao += pQuantidade;
    return true;
}

// Consumes c if it is next and otherwise leaves the position alone, so it serves for required
// separators and for testing optional parts alike.
bool Caractere(std::string_view pTexto, size_t& pPosicao, char c) {
    if (pPosicao >= pTexto.size() || pTexto[pPosicao] != c) return false;
    ++pPosicao;
    return true;
}

// Parses from left to right with p as the cursor: a date, then an optional time with optional
// fraction, then an optional zone. Text left over at the end is an error. A date alone keeps the
// time at 00:00:00.
TDateTime LeDataHoraXsd(std::string_view pTexto) {
    const auto invalido = [&] { return EConvertError("Data e hora inválida na resposta SOAP: \"" + std::string(pTexto) + "\""); };
    size_t p = 0;
    int ano = 0, mes = 0, dia = 0, hora = 0, minuto = 0, segundo = 0, milissegundo = 0;
    if (!LeNumero(pTexto, p, 4, ano) || !Caractere(pTexto, p, '-') || !LeNumero(pTexto, p, 2, mes) ||
        !Caractere(pTexto, p, '-') || !LeNumero(pTexto, p, 2, dia))
        throw invalido();
    if (Caractere(pTexto, p, 'T')) {
        if (!LeNumero(pTexto, p, 2, hora) || !Caractere(pTexto, p, ':') || !LeNumero(pTexto, p, 2, minuto) ||
            !Caractere(pTexto, p, ':') || !LeNumero(pTexto, p, 2, segundo))
            throw invalido();
        if (Caractere(pTexto, p, '.')) {
            int casas = 0, fracao = 0;
            while (p < pTexto.size() && pTexto[p] >= '0' && pTexto[p] <= '9') {
                // Digits past the third are consumed but dropped, so ".123456" gives 123. Shorter
                // fractions are scaled up below: ".5" goes from 5 to 500. A point with no digit
                // after it is refused.
                if (casas < 3) fracao = fracao * 10 + (pTexto[p] - '0'), ++casas;
                ++p;
            }
            if (casas == 0) throw invalido();
            while (casas++ < 3) fracao *= 10;
            milissegundo = fracao;
        }
    }
    TDateTime valor = 0;
    TDateTime tempo = 0;
    if (!TryEncodeDate(ano, mes, dia, valor) ||
        !TryEncodeTime(hora, minuto, segundo, milissegundo, tempo))
        throw invalido();
    valor += tempo;
    if (p == pTexto.size()) return valor;  // no zone: local time
    int deslocamento = 0;
    // The return above guarantees that p is inside the text here, so pTexto[p] can be read. "Z"
    // leaves the offset at 0.
    if (!Caractere(pTexto, p, 'Z')) {
        const int sinal = pTexto[p] == '-' ? -1 : 1;
        int horas = 0, minutos = 0;
        // The increment steps over the sign, and LeNumero goes on from there through the same
        // reference.
        if ((pTexto[p] != '+' && pTexto[p] != '-') || !LeNumero(pTexto, ++p, 2, horas) ||
            !Caractere(pTexto, p, ':') || !LeNumero(pTexto, p, 2, minutos))
            throw invalido();
        // Minutes east of UTC. "10:20:00-03:00" gives -180, and subtracting that below adds three
        // hours: 13:20 UTC.
        deslocamento = sinal * (horas * 60 + minutos);
    }
    if (p != pTexto.size()) throw invalido();
    // The moment in UTC, then in local time.
    const int64_t milissegundosUtc =
        DateTimeToMilliseconds(valor) - int64_t{deslocamento} * 60000 - int64_t{DiaUnixEpoca} * 86400000;
    // Taking off DiaUnixEpoca days has made the count start at the Unix epoch, as system_clock
    // expects.
    return DeTimePoint(std::chrono::system_clock::time_point(std::chrono::milliseconds(milissegundosUtc)));
}

}  // namespace

// ---- Request ---------------------------------------------------------------

TRequisicaoSoap::TRequisicaoSoap(TEstiloSoap pEstilo, std::string pNamespace, std::string pOperacao,
                                 std::string pSoapAction)
    : vEstilo(pEstilo),
      vOperacao(std::move(pOperacao)),
      vSoapAction(std::move(pSoapAction)),
      vDocumento(std::make_unique<pugi::xml_document>()) {
    pugi::xml_node declaracao = vDocumento->append_child(pugi::node_declaration);
    declaracao.append_attribute("version") = "1.0";
    declaracao.append_attribute("encoding") = "UTF-8";
    pugi::xml_node envelope = vDocumento->append_child("SOAP-ENV:Envelope");
    envelope.append_attribute("xmlns:SOAP-ENV") = NsEnvelope;
    envelope.append_attribute("xmlns:xsd") = NsXsd;
    envelope.append_attribute("xmlns:xsi") = NsXsi;
    pugi::xml_node corpo = envelope.append_child("SOAP-ENV:Body");
    // Attributes can still be added to the envelope after its Body exists; pugixml keeps
    // attributes and children apart.
    if (vEstilo == TEstiloSoap::RpcEncoded) {
        envelope.append_attribute("xmlns:SOAP-ENC") = NsCodificacao;
        corpo.append_attribute("SOAP-ENV:encodingStyle") = NsCodificacao;
        vNoOperacao = corpo.append_child(("NS1:" + vOperacao).c_str());
        vNoOperacao.append_attribute("xmlns:NS1") = pNamespace.c_str();
        // NS1 is taken by the operation, so type prefixes start at NS2.
        vPrefixos = 2;
    } else {
        vNoOperacao = corpo.append_child(vOperacao.c_str());
        // A default namespace is inherited by the unprefixed parameters below. The NS1 prefix of
        // the other style qualifies the operation alone and leaves its parameters unqualified.
        vNoOperacao.append_attribute("xmlns") = pNamespace.c_str();
    }
}

// In the document/literal style pTipoXsd is ignored and the element goes out untyped.
pugi::xml_node TRequisicaoSoap::Elemento(pugi::xml_node pPai, const char* pNome, const char* pTipoXsd) {
    pugi::xml_node no = pPai.append_child(pNome);
    if (vEstilo == TEstiloSoap::RpcEncoded && pTipoXsd) no.append_attribute("xsi:type") = pTipoXsd;
    return no;
}

void TRequisicaoSoap::Texto(pugi::xml_node pPai, const char* pNome, const std::string& pValor) {
    // Markup characters need no care here, as pugixml escapes them on saving. The value is passed
    // as a C string, so it ends at the first NUL.
    Elemento(pPai, pNome, "xsd:string").text() = pValor.c_str();
}

void TRequisicaoSoap::Inteiro(pugi::xml_node pPai, const char* pNome, int32_t pValor) {
    Elemento(pPai, pNome, "xsd:int").text() = std::to_string(pValor).c_str();
}

void TRequisicaoSoap::Booleano(pugi::xml_node pPai, const char* pNome, bool pValor) {
    Elemento(pPai, pNome, "xsd:boolean").text() = pValor ? "true" : "false";
}

void TRequisicaoSoap::DataHora(pugi::xml_node pPai, const char* pNome, TDateTime pValor) {
    // The quoted T is literal text, and nn stands for minutes because mm is the month. The offset
    // is worked out for the value's own date, so summer time is respected. A value of 0 is written
    // as a date like others, not left out.
    const std::string texto = FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss.zzz", pValor) + DeslocamentoLocal(pValor);
    Elemento(pPai, pNome, "xsd:dateTime").text() = texto.c_str();
}

std::string TRequisicaoSoap::TipoQualificado(pugi::xml_node pNo, const std::string& pNamespaceTipo, const char* pTipo) {
    // Takes a new number at each call, even for a namespace already declared, so a nested
    // declaration cannot hide a prefix in use. The declaration sits on the very element whose type
    // refers to it.
    const std::string prefixo = "NS" + std::to_string(vPrefixos++);
    pNo.append_attribute(("xmlns:" + prefixo).c_str()) = pNamespaceTipo.c_str();
    return prefixo + ":" + pTipo;
}

pugi::xml_node TRequisicaoSoap::Estrutura(pugi::xml_node pPai, const char* pNome, const std::string& pNamespaceTipo,
                                          const char* pTipo) {
    pugi::xml_node no = pPai.append_child(pNome);
    // In the document/literal style the namespace and type arguments have no effect.
    if (vEstilo == TEstiloSoap::RpcEncoded)
        no.append_attribute("xsi:type") = TipoQualificado(no, pNamespaceTipo, pTipo).c_str();
    return no;
}

pugi::xml_node TRequisicaoSoap::Lista(pugi::xml_node pPai, const char* pNome, const std::string& pNamespaceTipo,
                                      const char* pTipoItem, size_t pQuantidade) {
    pugi::xml_node no = pPai.append_child(pNome);
    if (vEstilo == TEstiloSoap::RpcEncoded) {
        no.append_attribute("xsi:type") = "SOAP-ENC:Array";
        const std::string tipo = TipoQualificado(no, pNamespaceTipo, pTipoItem);
        // For two modules under prefix NS3 this gives "NS3:TInfoModulo[2]". The count comes from
        // the caller and is not compared with the items added later.
        no.append_attribute("SOAP-ENC:arrayType") = (tipo + "[" + std::to_string(pQuantidade) + "]").c_str();
    }
    return no;
}

pugi::xml_node TRequisicaoSoap::Item(pugi::xml_node pLista, const std::string& pNamespaceTipo, const char* pTipoItem) {
    // The name "item" matters to the receiver alone; Itens reads child elements under whatever
    // name they carry.
    return Estrutura(pLista, "item", pNamespaceTipo, pTipoItem);
}

std::string TRequisicaoSoap::Xml() const {
    std::ostringstream saida;
    // Raw format adds no indentation, so no whitespace text appears between the elements.
    vDocumento->save(saida, "", pugi::format_raw, pugi::encoding_utf8);
    return saida.str();
}

// ---- Reply -------------------------------------------------------------------

struct TValorSoap::TResposta {
    // Owns the tree; the map and Retorno hold handles into it and are valid as long as this object
    // lives.
    pugi::xml_document Documento;
    std::unordered_map<std::string, pugi::xml_node> Referencias;  // id -> element
    pugi::xml_node Retorno;
};

TValorSoap::TValorSoap(std::shared_ptr<const TResposta> pResposta, pugi::xml_node pNo)
    : vResposta(std::move(pResposta)), vNo(pNo) {
    // Follows href="#id" to the element it names (a reference may lead to
    // another reference; a loop is refused).
    for (int saltos = 0; vNo; ++saltos) {
        // Hrefs that do not begin with "#" are not references within the reply, so the element
        // itself is kept.
        const pugi::xml_attribute href = vNo.attribute("href");
        const std::string_view alvo = href.value();
        if (!href || alvo.empty() || alvo.front() != '#') break;
        const auto achado = vResposta->Referencias.find(std::string(alvo.substr(1)));
        // Sixteen references are followed; a seventeenth in a row raises, which is what ends a
        // loop. An unknown id raises the same error.
        if (achado == vResposta->Referencias.end() || saltos == 16)
            throw Exception("Referência \"" + std::string(alvo) + "\" não encontrada na resposta SOAP.");
        vNo = achado->second;
    }
}

bool TValorSoap::Nulo() const {
    // Found by local name since the prefix is the sender's choice. An absent value has no
    // attribute and so is not nil.
    const std::string_view nulo = AtributoLocal(vNo, "nil").value();
    return nulo == "true" || nulo == "1";
}

TValorSoap TValorSoap::Membro(std::string_view pNome) const {
    const pugi::xml_node filho = FilhoLocal(vNo, pNome);
    // The shared pointer is passed on so that the member can outlive this value. An absent member
    // gives a default value whose own members are absent too, so calls can be chained.
    return filho ? TValorSoap(vResposta, filho) : TValorSoap();
}

std::vector<TValorSoap> TValorSoap::Itens() const {
    std::vector<TValorSoap> itens;
    for (pugi::xml_node filho = vNo.first_child(); filho; filho = filho.next_sibling())
        if (filho.type() == pugi::node_element) itens.emplace_back(vResposta, filho);
    return itens;
}

std::string TValorSoap::Texto() const { return vNo && !Nulo() ? vNo.text().get() : ""; }

int32_t TValorSoap::Inteiro() const {
    const std::string texto = Apara(Texto());
    if (texto.empty()) return 0;
    int32_t valor = 0;
    // from_chars does not accept a leading plus sign, which xsd:int allows, so it is stepped over.
    // "+12" gives 12; "12a" stops before the end and a number beyond 32 bits sets an error, and
    // both raise.
    const auto [fim, erro] = std::from_chars(texto.data() + (texto.front() == '+' ? 1 : 0),
                                             texto.data() + texto.size(), valor);
    if (erro != std::errc() || fim != texto.data() + texto.size())
        throw EConvertError("Valor inteiro inválido na resposta SOAP: \"" + texto + "\"");
    return valor;
}

bool TValorSoap::Booleano() const {
    // Besides empty text, just the four xsd:boolean spellings pass, in lower case: "True" raises.
    const std::string texto = Apara(Texto());
    if (texto == "true" || texto == "1") return true;
    if (texto == "false" || texto == "0" || texto.empty()) return false;
    throw EConvertError("Valor lógico inválido na resposta SOAP: \"" + texto + "\"");
}

TDateTime TValorSoap::DataHora() const {
    const std::string texto = Apara(Texto());
    return texto.empty() ? 0 : LeDataHoraXsd(texto);
}

TRespostaSoap::TRespostaSoap(const std::string& pXml) : vResposta(std::make_shared<TValorSoap::TResposta>()) {
    const pugi::xml_parse_result lido = vResposta->Documento.load_buffer(pXml.data(), pXml.size());
    if (!lido) throw Exception(std::string("Resposta SOAP inválida: ") + lido.description());
    // A parse can succeed without giving an envelope, for instance on a well-formed HTML page, so
    // the names are checked separately.
    const pugi::xml_node envelope = PrimeiroElemento(vResposta->Documento);
    const pugi::xml_node corpo = FilhoLocal(envelope, "Body");
    if (NomeLocal(envelope.name()) != "Envelope" || !corpo)
        throw Exception("Resposta SOAP inválida: envelope sem corpo.");
    // Checked before the ids and the return value are looked at, so a Fault is not mistaken for a
    // response element.
    if (const pugi::xml_node falha = FilhoLocal(corpo, "Fault"))
        throw ESoapFault(Apara(FilhoLocal(falha, "faultcode").text().get()),
                         Apara(FilhoLocal(falha, "faultstring").text().get()));
    // The index must be complete before the first TValorSoap is built, because its constructor
    // resolves references through it. With duplicate ids the first element in document order
    // stays, as emplace does not overwrite.
    for (const pugi::xpath_node& achado : vResposta->Documento.select_nodes("//*[@id]"))
        vResposta->Referencias.emplace(achado.node().attribute("id").value(), achado.node());
    // The response element is the body's first element that is not an
    // independent value (multiRef, or root="0").
    for (pugi::xml_node no = corpo.first_child(); no; no = no.next_sibling()) {
        if (no.type() != pugi::node_element || NomeLocal(no.name()) == "multiRef" ||
            std::string_view(AtributoLocal(no, "root").value()) == "0")
            continue;
        // Null when the response element is empty, which Retorno reports as an absent value. The
        // search ends here, so later body elements are reached through their ids alone.
        vResposta->Retorno = PrimeiroElemento(no);
        break;
    }
}

TValorSoap TRespostaSoap::Retorno() const {
    return vResposta->Retorno ? TValorSoap(vResposta, vResposta->Retorno) : TValorSoap();
}

// ---- Call ----------------------------------------------------------------------

TRespostaSoap ChamaSoap(const TDestinoSoap& pDestino, const TRequisicaoSoap& pRequisicao) {
    // Trimmed before the suffix is examined, since a trailing blank would keep "?wsdl" from
    // matching.
    const std::string endereco = EnderecoDoServico(Apara(pDestino.Endereco));
    if (endereco.empty()) throw Exception("Endereço do serviço SOAP não informado.");
    // Checked before the request is assembled, so nothing is sent. The message carries the address
    // with its credentials removed.
    if (!pDestino.Usuario.empty() && !EnderecoHttps(endereco))
        throw Exception("Credenciais do serviço SOAP só são enviadas por https: " + EnderecoSemCredenciais(endereco));

    TRequisicaoHttp requisicao;
    requisicao.Metodo = "POST";
    requisicao.Url = endereco;
    // SOAP 1.1 wants the action as a quoted string, so the quotes are part of the header value.
    requisicao.Cabecalhos = {"Content-Type: text/xml; charset=utf-8", "Accept: text/xml",
                             "SOAPAction: \"" + pRequisicao.SoapAction() + "\""};
    requisicao.Corpo = pRequisicao.Xml();
    requisicao.UsuarioBasico = pDestino.Usuario;
    requisicao.SenhaBasica = pDestino.Senha;
    requisicao.ArquivoCA = pDestino.ArquivoCA;
    requisicao.TempoLimite = pDestino.TempoLimite;
    const TRespostaHttp resposta = ExecutaHttp(requisicao);
    if (resposta.Status == 200) return TRespostaSoap(resposta.Corpo);

    // A Fault comes with another status (500); raise it as such.
    try {
        // Built just for the exception its constructor may raise. A Fault goes on to the caller; a
        // body that is not SOAP is swallowed, and then, as for an envelope without a Fault, the
        // HTTP status below becomes the error.
        TRespostaSoap falha(resposta.Corpo);
    } catch (const ESoapFault&) {
        throw;
    } catch (const std::exception&) {
    }
    // Without a status line the number is used, as in "HTTP 503".
    const std::string status =
        resposta.LinhaStatus.empty() ? "HTTP " + std::to_string(resposta.Status) : resposta.LinhaStatus;
    throw Exception("Falha na chamada SOAP " + pRequisicao.NomeOperacao() + ": " + status);
}

std::string EnderecoDoServico(std::string_view pEndereco) {
    // Cuts from the last "?" if the whole rest is "?wsdl" in either case: "servico?WSDL" becomes
    // "servico", while "servico?a=1&wsdl" stays unchanged.
    const size_t consulta = pEndereco.rfind('?');
    if (consulta != std::string_view::npos && IguaisSemCaixaAscii(pEndereco.substr(consulta), "?wsdl"))
        pEndereco = pEndereco.substr(0, consulta);
    return std::string(pEndereco);
}

}  // namespace tv::ws
