/*
 * Translates between the layer's values and Firebird's message buffers, in both directions. On the
 * way in, TMensagemEntrada first builds metadata that fits the given values, then writes them at
 * the offsets this metadata yields. On the way out, DescreveCampos turns the output description
 * into field definitions, while TLeitorLinhas keeps the same description as offsets and decodes
 * the buffer after each fetch. Both directions share the date, time and charset conversions, and
 * both need the open transaction for BLOBs, whose content travels apart from the message.
 */
#include "platform/SqlMensagem.h"

#include <algorithm>
#include <cstring>

#include "platform/DateTime.h"
#include "platform/SqlBlob.h"
#include "platform/SqlParametro.h"
#include "platform/Texto.h"
#include "platform/TextoWin1252.h"

namespace tv::fb {

namespace {

// The longest VARCHAR a message may carry.
constexpr std::size_t MaximoVarchar = 32765;

template <class T>
void Escreve(unsigned char* pDestino, const T& pValor) {
    // Copying bytes avoids a typed access at an address inside a raw buffer, whatever its
    // alignment. The number of bytes written comes from T, so T must match the type declared in
    // the metadata.
    std::memcpy(pDestino, &pValor, sizeof pValor);
}

template <class T>
T Le(const unsigned char* pOrigem) {
    T valor;
    std::memcpy(&valor, pOrigem, sizeof valor);
    return valor;
}

ISC_DATE DataFirebird(TDateTime pValor) {
    // Only the calendar part is used; a time of day in the value is dropped.
    const TPartesDataHora p = DecodeDateTime(pValor);
    return Util()->encodeDate(static_cast<unsigned>(p.Ano), static_cast<unsigned>(p.Mes),
                              static_cast<unsigned>(p.Dia));
}

// Firebird keeps times in ten-thousandths of a second.
ISC_TIME HoraFirebird(TDateTime pValor) {
    const TPartesDataHora p = DecodeDateTime(pValor);
    // Milliseconds become ten-thousandths: 250 ms is sent as 2500.
    return Util()->encodeTime(static_cast<unsigned>(p.Hora), static_cast<unsigned>(p.Minuto),
                              static_cast<unsigned>(p.Segundo), static_cast<unsigned>(p.Milissegundo) * 10);
}

TDateTime DataDoFirebird(ISC_DATE pData) {
    unsigned ano, mes, dia;
    Util()->decodeDate(pData, &ano, &mes, &dia);
    return EncodeDate(static_cast<int>(ano), static_cast<int>(mes), static_cast<int>(dia));
}

TDateTime HoraDoFirebird(ISC_TIME pHora) {
    unsigned hora, minuto, segundo, fracao;
    Util()->decodeTime(pHora, &hora, &minuto, &segundo, &fracao);
    // The division drops what a millisecond cannot hold: a fraction of 2509 comes back as 250 ms.
    return EncodeTime(static_cast<int>(hora), static_cast<int>(minuto), static_cast<int>(segundo),
                      static_cast<int>(fracao / 10));
}

// A date before 1899-12-30 keeps its time of day as the absolute fraction.
TDateTime Junta(TDateTime pData, TDateTime pHora) { return pData >= 0 ? pData + pHora : pData - pHora; }

std::string TextoDoBanco(std::string_view pBytes, unsigned pCharset) {
    // OCTETS columns hold raw bytes and pass through untouched. Text of any other charset id is
    // decoded as WIN1252.
    return pCharset == CharsetOctets ? std::string(pBytes) : Win1252ParaUtf8(pBytes);
}

}  // namespace

// Works in two passes over the parameters. The first declares a type and length for each value,
// the second writes the values. They cannot be merged, because offsets exist only once the whole
// metadata is built.
TMensagemEntrada::TMensagemEntrada(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao,
                                   Firebird::IMessageMetadata* pDescrita,
                                   const std::vector<const TParam*>& pParametros) {
    if (pParametros.empty()) return;
    using Tipo = TParam::TTipoValor;
    Status status;
    const unsigned quantidade = static_cast<unsigned>(pParametros.size());

    // Converted texts are kept between the passes: the first needs their length in WIN1252 bytes,
    // the second their content.
    std::vector<std::string> textos(quantidade);
    std::vector<bool> comoBlob(quantidade, false);
    Ref<Firebird::IMetadataBuilder> construtor(pDescrita->getBuilder(&status));
    for (unsigned i = 0; i < quantidade; ++i) {
        const TParam& parametro = *pParametros[i];
        // The lowest bit of a Firebird type code is the nullable flag; it is cleared here so that
        // the code can be compared with the SQL_ constants, and set again when a type is declared.
        const unsigned alvo = pDescrita->getType(&status, i) & ~1u;
        const auto define = [&](unsigned pTipo, unsigned pTamanho, int pEscala = 0, int pSubTipo = 0,
                                unsigned pCharset = 0) {
            construtor->setType(&status, i, pTipo | 1);
            construtor->setLength(&status, i, pTamanho);
            construtor->setScale(&status, i, pEscala);
            construtor->setSubType(&status, i, pSubTipo);
            construtor->setCharSet(&status, i, pCharset);
        };
        switch (parametro.Tipo()) {
            case Tipo::NaoAtribuido:
                throw EDatabaseError("Nenhum valor para o parâmetro '" + parametro.Name() + "'");
            case Tipo::Nulo:
                // A null has no type of its own, so the parameter keeps the described type, length
                // and scale and is only made nullable.
                construtor->setType(&status, i, alvo | 1);
                break;
            case Tipo::Numero:
                // Firebird counts decimals as a negative scale: 12.3456 held as 123456 with Escala
                // 4 is declared with scale -4.
                define(SQL_INT64, sizeof(std::int64_t), -parametro.Numero().Escala);
                break;
            case Tipo::Duplo:
                define(SQL_DOUBLE, sizeof(double));
                break;
            case Tipo::Texto:
                try {
                    textos[i] = Utf8ParaWin1252(parametro.Texto());
                } catch (const EConvertError& e) {
                    throw EConvertError("Parâmetro " + parametro.Name() + ": " + e.what());
                }
                // The target type decides here, not the setter used. A BLOB parameter carries just
                // an 8-byte id in the message, so the VARCHAR limit does not apply to it.
                if (alvo == SQL_BLOB) {
                    comoBlob[i] = true;
                    define(SQL_BLOB, sizeof(ISC_QUAD), 0, isc_blob_text, CharsetWin1252);
                } else if (textos[i].size() > MaximoVarchar) {
                    throw EDatabaseError("Parâmetro " + parametro.Name() + ": texto de " +
                                         std::to_string(textos[i].size()) + " bytes excede o máximo de " +
                                         std::to_string(MaximoVarchar) + " de um parâmetro que não é BLOB");
                } else {
                    // The declared length is that of this value in bytes, but at least 1, so an
                    // empty text is sent as VARCHAR(1) with an actual length of 0.
                    define(SQL_VARYING, static_cast<unsigned>(std::max<std::size_t>(textos[i].size(), 1)), 0, 0,
                           CharsetWin1252);
                }
                break;
            case Tipo::Data:
                define(SQL_TYPE_DATE, sizeof(ISC_DATE));
                break;
            case Tipo::Hora:
                define(SQL_TYPE_TIME, sizeof(ISC_TIME));
                break;
            case Tipo::DataHora:
                define(SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP));
                break;
            case Tipo::Booleano:
                define(SQL_BOOLEAN, sizeof(FB_BOOLEAN));
                break;
        }
    }
    vMetadados = Ref<Firebird::IMessageMetadata>(construtor->getMetadata(&status));
    // Rounds the byte length up to whole 8-byte words: 20 bytes give 27 / 8 = 3 words, or 24
    // bytes. The zero fill leaves the data of null parameters defined.
    vBuffer.assign((vMetadados->getMessageLength(&status) + 7) / 8, 0);
    auto* base = reinterpret_cast<unsigned char*>(vBuffer.data());

    for (unsigned i = 0; i < quantidade; ++i) {
        const TParam& parametro = *pParametros[i];
        unsigned char* dado = base + vMetadados->getOffset(&status, i);
        const bool nulo = parametro.IsNull();
        // The null indicator is a separate short at its own offset: -1 for null, 0 for a value. It
        // is written for both cases, and a null then needs no data.
        Escreve<short>(base + vMetadados->getNullOffset(&status, i), nulo ? -1 : 0);
        if (nulo) continue;
        switch (parametro.Tipo()) {
            case Tipo::Numero:
                Escreve(dado, parametro.Numero().Valor);
                break;
            case Tipo::Duplo:
                Escreve(dado, parametro.Duplo());
                break;
            case Tipo::Texto:
                if (comoBlob[i]) {
                    // The BLOB's content is written now and its id goes into the message, so this
                    // must happen before the statement runs, in the same transaction.
                    Escreve(dado, EscreveBlob(pAnexo, pTransacao, textos[i]));
                } else {
                    // A VARYING value is a 2-byte length followed by the bytes, with no
                    // terminator. The first pass limited the size to 32765, so the cast loses
                    // nothing.
                    Escreve(dado, static_cast<std::uint16_t>(textos[i].size()));
                    std::memcpy(dado + sizeof(std::uint16_t), textos[i].data(), textos[i].size());
                }
                break;
            case Tipo::Data:
                Escreve(dado, DataFirebird(parametro.Duplo()));
                break;
            case Tipo::Hora:
                Escreve(dado, HoraFirebird(parametro.Duplo()));
                break;
            case Tipo::DataHora:
                Escreve(dado, ISC_TIMESTAMP{DataFirebird(parametro.Duplo()), HoraFirebird(parametro.Duplo())});
                break;
            case Tipo::Booleano:
                Escreve(dado, static_cast<FB_BOOLEAN>(parametro.Booleano() ? FB_TRUE : FB_FALSE));
                break;
            case Tipo::NaoAtribuido:
            case Tipo::Nulo:
                break;
        }
    }
}

std::vector<TDefinicaoCampo> DescreveCampos(Firebird::IMessageMetadata* pSaida) {
    Status status;
    std::vector<TDefinicaoCampo> campos;
    const unsigned quantidade = pSaida->getCount(&status);
    for (unsigned i = 0; i < quantidade; ++i) {
        TDefinicaoCampo campo;
        campo.Nome = Win1252ParaUtf8(pSaida->getAlias(&status, i));
        // The alias is what the statement calls the column; the field's own name serves only when
        // the alias is empty.
        if (campo.Nome.empty()) campo.Nome = Win1252ParaUtf8(pSaida->getField(&status, i));
        const unsigned tipo = pSaida->getType(&status, i) & ~1u;
        // Turned positive to match Escala: a NUMERIC(9,2) arrives as SQL_LONG with scale -2 and
        // becomes ftBCD with Escala 2, whereas scale 0 leaves a plain ftInteger.
        const int escala = -pSaida->getScale(&status, i);
        switch (tipo) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64:
                campo.Tipo = escala > 0          ? TFieldType::ftBCD
                             : tipo == SQL_SHORT ? TFieldType::ftSmallint
                             : tipo == SQL_LONG  ? TFieldType::ftInteger
                                                 : TFieldType::ftLargeint;
                campo.Escala = std::max(escala, 0);
                break;
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: campo.Tipo = TFieldType::ftFloat; break;
            case SQL_TEXT:
            case SQL_VARYING:
                campo.Tipo = tipo == SQL_TEXT ? TFieldType::ftFixedChar : TFieldType::ftString;
                // This length is in bytes, as the message declares it.
                campo.Tamanho = static_cast<int>(pSaida->getLength(&status, i));
                break;
            case SQL_TYPE_DATE: campo.Tipo = TFieldType::ftDate; break;
            case SQL_TYPE_TIME: campo.Tipo = TFieldType::ftTime; break;
            case SQL_TIMESTAMP: campo.Tipo = TFieldType::ftTimeStamp; break;
            case SQL_BLOB:
                campo.Tipo = pSaida->getSubType(&status, i) == isc_blob_text ? TFieldType::ftMemo : TFieldType::ftBlob;
                break;
            case SQL_BOOLEAN: campo.Tipo = TFieldType::ftBoolean; break;
            case SQL_NULL: campo.Tipo = TFieldType::ftUnknown; break;
            default:
                throw EDatabaseError("Campo " + campo.Nome + ": tipo " + std::to_string(tipo) +
                                     " do Firebird não suportado");
        }
        // Two columns of the same name (a join): the later ones get _1, _2...
        const std::string base = campo.Nome;
        const auto repetido = [&](const std::string& pNome) {
            return std::any_of(campos.begin(), campos.end(), [&](const TDefinicaoCampo& c) {
                return IguaisSemCaixaAscii(c.Nome, pNome);
            });
        };
        // Compares without regard to case against the columns already listed and counts on until a
        // name is free: ID, ID, ID become ID, ID_1, ID_2. If an earlier column is already called
        // ID_1, the next duplicate takes ID_2.
        for (int n = 1; repetido(campo.Nome); ++n) campo.Nome = base + "_" + std::to_string(n);
        campos.push_back(std::move(campo));
    }
    return campos;
}

// Copies the layout out of the description once, so decoding a row asks the client library for no
// metadata. The attachment and transaction are kept as plain pointers and must stay valid while
// rows are decoded.
TLeitorLinhas::TLeitorLinhas(Firebird::IAttachment* pAnexo, Firebird::ITransaction* pTransacao,
                             Firebird::IMessageMetadata* pSaida)
    : vAnexo(pAnexo), vTransacao(pTransacao) {
    Status status;
    const unsigned quantidade = pSaida->getCount(&status);
    for (unsigned i = 0; i < quantidade; ++i)
        vColunas.push_back(TColuna{pSaida->getType(&status, i) & ~1u,
                                   static_cast<unsigned>(pSaida->getSubType(&status, i)),
                                   pSaida->getLength(&status, i), pSaida->getCharSet(&status, i),
                                   pSaida->getOffset(&status, i), pSaida->getNullOffset(&status, i)});
    vBuffer.assign((pSaida->getMessageLength(&status) + 7) / 8, 0);
}

TLinhaSql TLeitorLinhas::Decodifica() const {
    TLinhaSql linha;
    linha.reserve(vColunas.size());
    for (const TColuna& coluna : vColunas) linha.push_back(DecodificaColuna(coluna));
    return linha;
}

TValorSql TLeitorLinhas::DecodificaColuna(const TColuna& c) const {
    const auto* base = reinterpret_cast<const unsigned char*>(vBuffer.data());
    // Checked before the data, since a null column's data bytes carry no meaning; for a BLOB they
    // would not be a usable id.
    if (Le<short>(base + c.DeslocamentoNulo) != 0) return std::monostate{};
    const unsigned char* dado = base + c.Deslocamento;
    switch (c.Tipo) {
        case SQL_TEXT:
            // CHAR has no length prefix, so the full declared length is taken and the padding
            // blanks stay in the value.
            return TextoDoBanco(std::string_view(reinterpret_cast<const char*>(dado), c.Tamanho), c.Charset);
        case SQL_VARYING:
            return TextoDoBanco(std::string_view(reinterpret_cast<const char*>(dado) + sizeof(std::uint16_t),
                                                 Le<std::uint16_t>(dado)),
                                c.Charset);
        // All integer widths widen to 64 bits and the scale is not applied: 12.34 in a
        // NUMERIC(9,2) comes back as 1234, with the Escala of 2 found in the field's definition.
        case SQL_SHORT: return static_cast<std::int64_t>(Le<std::int16_t>(dado));
        case SQL_LONG: return static_cast<std::int64_t>(Le<std::int32_t>(dado));
        case SQL_INT64: return Le<std::int64_t>(dado);
        case SQL_FLOAT: return static_cast<double>(Le<float>(dado));
        case SQL_DOUBLE:
        case SQL_D_FLOAT: return Le<double>(dado);
        case SQL_TYPE_DATE: return DataDoFirebird(Le<ISC_DATE>(dado));
        case SQL_TYPE_TIME: return HoraDoFirebird(Le<ISC_TIME>(dado));
        case SQL_TIMESTAMP: {
            const auto momento = Le<ISC_TIMESTAMP>(dado);
            // For 1899-12-29 06:00 the date is -1 and the time 0.25, which Junta combines into
            // -1.25, not -0.75.
            return Junta(DataDoFirebird(momento.timestamp_date), HoraDoFirebird(momento.timestamp_time));
        }
        case SQL_BLOB: {
            // The row holds only the BLOB's id. Its content is fetched here, one BLOB at a time,
            // which is why decoding cannot wait until the transaction has ended.
            std::string bytes = LeBlob(vAnexo, vTransacao, Le<ISC_QUAD>(dado));
            // Text BLOBs go through the charset conversion, while other subtypes keep their bytes
            // as stored.
            if (c.SubTipo == isc_blob_text) return TextoDoBanco(bytes, c.Charset);
            return bytes;
        }
        case SQL_BOOLEAN: return Le<FB_BOOLEAN>(dado) != FB_FALSE;
        default: return std::monostate{};
    }
}

}  // namespace tv::fb
