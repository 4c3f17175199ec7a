#include "foundation/FuncoesCaracteres.h"

#include <charconv>

#include "foundation/FuncoesTexto.h"
#include "platform/Texto.h"

namespace tv {

namespace {

const std::u32string Especiais = U"&;ØøÐÞþðÆßæ¼½¡¾£©¥®§ª¤²¦³«¹¬¯µº¶´·¨°±¸»¿×¢÷^;ºª`~";
const std::u32string Simbolos = U"\\/*-+[]{}()_=*''\"!?|<>#$%@&;:,.";
const std::u32string SimbolosPerigosos = U"\\*+[]{}_''\"|<>#$%@&";
const std::u32string Acentuados = U"àáâãäåèéêëìíîïòóôõöùúûüçýÿñÀÁÂÃÄÅÈÉÊËÌÍÎÏÒÓÔÕÖÙÚÛÜÇÝŸÑ€";
const std::u32string Normais = U"aaaaaaeeeeiiiiooooouuuucyynAAAAAAEEEEIIIIOOOOOUUUUCYYNC";

bool Contem(const std::u32string& pClasse, char32_t c) { return pClasse.find(c) != std::u32string::npos; }

bool Tem(const TCaracteres& pCaracteres, TCaractere pClasse) { return pCaracteres.count(pClasse) > 0; }

std::u32string SemClasse(const std::u32string& pTexto, const std::u32string& pClasse) {
    std::u32string saida;
    for (const char32_t c : pTexto)
        if (!Contem(pClasse, c)) saida += c;
    return saida;
}

// Accented letters replaced by their plain letters, or removed.
std::u32string SemAcentos(const std::u32string& pTexto, bool pRemove) {
    std::u32string saida;
    for (const char32_t c : pTexto) {
        const size_t posicao = Acentuados.find(c);
        if (posicao == std::u32string::npos) saida += c;
        else if (!pRemove) saida += Normais[posicao];
    }
    return saida;
}

// Every occurrence of pAnterior replaced by pNovo.
std::u32string TrocaTodas(const std::u32string& pTexto, const std::u32string& pAnterior, const std::u32string& pNovo) {
    std::u32string saida;
    size_t inicio = 0;
    for (size_t achado; (achado = pTexto.find(pAnterior, inicio)) != std::u32string::npos;
         inicio = achado + pAnterior.size())
        saida.append(pTexto, inicio, achado - inicio).append(pNovo);
    return saida.append(pTexto, inicio, std::u32string::npos);
}

// The code of a decimal reference's digits; false when they are no
// character's code.
bool LeCodigo(const std::u32string& pDigitos, char32_t& pCodigo) {
    if (pDigitos.empty() || pDigitos.size() > 7) return false;
    std::string ascii;
    for (const char32_t c : pDigitos) {
        if (c < U'0' || c > U'9') return false;
        ascii += static_cast<char>(c);
    }
    uint32_t valor = 0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), valor);
    if (valor == 0 || valor > 0x10FFFF || (valor >= 0xD800 && valor <= 0xDFFF)) return false;
    pCodigo = valor;
    return true;
}

}  // namespace

std::string TFuncoesCaracteres::TrocaAcento(const std::string& pTexto) {
    return Utf32ParaUtf8(SemClasse(SemAcentos(Utf8ParaUtf32(Apara(pTexto)), false), Especiais));
}

bool TFuncoesCaracteres::IsCaractere(std::string& pChar, const TCaracteres& pCaracteres) {
    const std::u32string texto = Utf8ParaUtf32(pChar);
    if (texto.empty()) return false;
    const char32_t c = texto.front();
    if (Tem(pCaracteres, TCaractere::ccEspeciais) && Contem(Especiais, c)) return true;
    if (Tem(pCaracteres, TCaractere::ccSimbolos) && Contem(Simbolos, c)) return true;
    const size_t acentuado = Acentuados.find(c);
    if (Tem(pCaracteres, TCaractere::ccAlfa) && acentuado != std::u32string::npos) {
        if (Tem(pCaracteres, TCaractere::ccNormais)) return true;
        pChar = Utf32ParaUtf8(std::u32string(1, Normais[acentuado]));
        return false;
    }
    return Tem(pCaracteres, TCaractere::ccNormais) && Contem(Normais, c);
}

std::string TFuncoesCaracteres::RetiraCaracteres(const std::string& pTexto, const TCaracteres& pCaracteres) {
    if (pCaracteres.empty()) return pTexto;
    const std::u32string original = Utf8ParaUtf32(pTexto);
    std::u32string resultado;
    const auto base = [&]() -> const std::u32string& { return resultado.empty() ? original : resultado; };
    if (Tem(pCaracteres, TCaractere::ccEspeciais)) resultado = SemClasse(base(), Especiais);
    if (Tem(pCaracteres, TCaractere::ccSimbolos)) resultado = SemClasse(base(), Simbolos);
    if (Tem(pCaracteres, TCaractere::ccSimbolosPerigosos)) resultado = SemClasse(base(), SimbolosPerigosos);
    if (Tem(pCaracteres, TCaractere::ccAlfa))
        resultado = SemAcentos(base(), Tem(pCaracteres, TCaractere::ccNormais));
    if (Tem(pCaracteres, TCaractere::ccNormais)) resultado = SemClasse(base(), Normais);
    return Utf32ParaUtf8(resultado);
}

std::string TFuncoesCaracteres::RemoveCaracteresEspeciais(const std::string& pTexto) {
    if (pTexto.empty()) return pTexto;
    return Apara(RetiraCaracteres(TFuncoesTexto::EliminaEspacoDuplo(pTexto),
                                  {TCaractere::ccEspeciais, TCaractere::ccAlfa, TCaractere::ccSimbolosPerigosos}));
}

std::string TFuncoesCaracteres::ConverteEspecialXMLToStr(const std::string& pTexto) {
    std::u32string texto = Utf8ParaUtf32(pTexto);
    for (size_t inicio; (inicio = texto.find(U"&#")) != std::u32string::npos;) {
        // The reference ends at the first ";" after its "&#".
        const size_t fim = texto.find(U';', inicio + 2);
        char32_t codigo = 0;
        if (fim == std::u32string::npos || !LeCodigo(texto.substr(inicio + 2, fim - inicio - 2), codigo))
            return Utf32ParaUtf8(texto);
        texto = TrocaTodas(texto, texto.substr(inicio, fim + 1 - inicio), std::u32string(1, codigo));
    }
    texto = TrocaTodas(texto, U"&quot;", U"\"");
    texto = TrocaTodas(texto, U"&amp;", U"&&");
    texto = TrocaTodas(texto, U"&lt;", U"<");
    texto = TrocaTodas(texto, U"&gt;", U">");
    return Utf32ParaUtf8(texto);
}

}  // namespace tv
