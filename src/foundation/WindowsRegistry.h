#pragma once
// Typed registry values, kept in the registry store (platform/RegistroArquivo.h,
// value forms in platform/ConteudoRegistro.h). Only HKEY_LOCAL_MACHINE is
// kept: a key under any other root cannot be opened, so reads raise, writes
// raise, and the Boolean operations answer False.
//
// Every operation comes in up to five address forms, all reduced to form B:
//   A (pRootKey, pSubKey, pKeyName, ...)  pSubKey, a "\" unless it ends with
//                                         one, then pKeyName, under pRootKey
//   B (pRootKey, pSubKey, ...)            pSubKey under pRootKey
//   C (pSubKey, pKeyName, ...)            as A, under HKEY_LOCAL_MACHINE
//   D (pKeyName, ...)                     "SOFTWARE\QVX Zavevezodev\" and
//                                         pKeyName, under HKEY_LOCAL_MACHINE
//   E (...)                               "SOFTWARE\QVX Zavevezodev", under
//                                         HKEY_LOCAL_MACHINE
// A key path that is not a key (an empty, "." or ".." segment, a NUL, the
// root itself) is a key that cannot be opened.
//
// Value types: Boolean and integer are DWORD values (a Boolean written as 1
// or 0, read True for anything but 0); text a string value (ReadString also
// reads expandable strings, as stored, unexpanded); binary data a binary
// value; currency (a 64-bit count of ten-thousandths) a currency value;
// date, date-time, time and float a float value (days since 1899-12-30). A
// float that is not finite is kept as its 8 bytes in a binary value, which
// reads back as a float. ReadDate answers the whole days of the value,
// ReadTime its fraction of a day.
//
// Errors: reads raise ERegistryException "A chave \"<key>\" não pôde ser
// aberta." for a key that cannot be opened, "O valor \"<name>\" não existe
// na chave \"<key>\"." for an absent value and "Tipo de dado inválido para o
// valor \"<name>\" na chave \"<key>\"." for a value of another type; writes
// raise "A chave \"<key>\" não pôde ser criada/aberta.". <key> is the path
// as the form composed it. A store that cannot be read or written (or is
// not valid) raises EInOutError from every operation, the Boolean ones too.
//
// Thread-safe and stateless: each operation reads the store anew, from the
// file named by the environment at the time of the call.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Excecao.h"
#include "platform/Objeto.h"

namespace tv {

class TConteudoRegistro;

enum class TChaveRaiz { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG };

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TWindowsRegistryUtil : public TObject {
public:
    // The product key that forms D and E start from.
    static constexpr const char* ChaveProduto = "SOFTWARE\\QVX Zavevezodev";

    // The shared instance: created on the first call (once, also when threads
    // ask at the same time) and never released.
    static TWindowsRegistryUtil& get();

    TWindowsRegistryUtil(const TWindowsRegistryUtil&) = delete;
    TWindowsRegistryUtil& operator=(const TWindowsRegistryUtil&) = delete;

    // Forms B, C, D.
    bool KeyExists(TChaveRaiz pRootKey, const std::string& pSubKey) const;
    bool KeyExists(const std::string& pSubKey, const std::string& pKeyName) const;
    bool KeyExists(const std::string& pKeyName) const;

    // False when the key cannot be opened or the value is absent.
    bool ValueExists(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    bool ValueExists(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    bool ValueExists(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    bool ValueExists(const std::string& pKeyName, const std::string& pValueName) const;
    bool ValueExists(const std::string& pValueName) const;

    // Reads, forms A to E.
    std::vector<uint8_t> ReadBinaryData(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    std::vector<uint8_t> ReadBinaryData(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    std::vector<uint8_t> ReadBinaryData(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    std::vector<uint8_t> ReadBinaryData(const std::string& pKeyName, const std::string& pValueName) const;
    std::vector<uint8_t> ReadBinaryData(const std::string& pValueName) const;

    bool ReadBool(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    bool ReadBool(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    bool ReadBool(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    bool ReadBool(const std::string& pKeyName, const std::string& pValueName) const;
    bool ReadBool(const std::string& pValueName) const;

    int64_t ReadCurrency(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    int64_t ReadCurrency(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    int64_t ReadCurrency(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    int64_t ReadCurrency(const std::string& pKeyName, const std::string& pValueName) const;
    int64_t ReadCurrency(const std::string& pValueName) const;

    TDateTime ReadDate(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    TDateTime ReadDate(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    TDateTime ReadDate(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    TDateTime ReadDate(const std::string& pKeyName, const std::string& pValueName) const;
    TDateTime ReadDate(const std::string& pValueName) const;

    TDateTime ReadDateTime(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    TDateTime ReadDateTime(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    TDateTime ReadDateTime(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    TDateTime ReadDateTime(const std::string& pKeyName, const std::string& pValueName) const;
    TDateTime ReadDateTime(const std::string& pValueName) const;

    double ReadFloat(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    double ReadFloat(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    double ReadFloat(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    double ReadFloat(const std::string& pKeyName, const std::string& pValueName) const;
    double ReadFloat(const std::string& pValueName) const;

    int32_t ReadInteger(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    int32_t ReadInteger(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    int32_t ReadInteger(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    int32_t ReadInteger(const std::string& pKeyName, const std::string& pValueName) const;
    int32_t ReadInteger(const std::string& pValueName) const;

    std::string ReadString(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    std::string ReadString(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    std::string ReadString(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    std::string ReadString(const std::string& pKeyName, const std::string& pValueName) const;
    std::string ReadString(const std::string& pValueName) const;

    TDateTime ReadTime(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    TDateTime ReadTime(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    TDateTime ReadTime(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    TDateTime ReadTime(const std::string& pKeyName, const std::string& pValueName) const;
    TDateTime ReadTime(const std::string& pValueName) const;

    // Writes, forms A to E: the key and its missing parents are created.
    void WriteBinaryData(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, const std::vector<uint8_t>& pBuffer) const;
    void WriteBinaryData(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, const std::vector<uint8_t>& pBuffer) const;
    void WriteBinaryData(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, const std::vector<uint8_t>& pBuffer) const;
    void WriteBinaryData(const std::string& pKeyName, const std::string& pValueName, const std::vector<uint8_t>& pBuffer) const;
    void WriteBinaryData(const std::string& pValueName, const std::vector<uint8_t>& pBuffer) const;

    void WriteBool(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, bool pValue) const;
    void WriteBool(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, bool pValue) const;
    void WriteBool(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, bool pValue) const;
    void WriteBool(const std::string& pKeyName, const std::string& pValueName, bool pValue) const;
    void WriteBool(const std::string& pValueName, bool pValue) const;

    void WriteCurrency(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, int64_t pValue) const;
    void WriteCurrency(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, int64_t pValue) const;
    void WriteCurrency(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, int64_t pValue) const;
    void WriteCurrency(const std::string& pKeyName, const std::string& pValueName, int64_t pValue) const;
    void WriteCurrency(const std::string& pValueName, int64_t pValue) const;

    void WriteDate(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, TDateTime pValue) const;
    void WriteDate(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, TDateTime pValue) const;
    void WriteDate(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, TDateTime pValue) const;
    void WriteDate(const std::string& pKeyName, const std::string& pValueName, TDateTime pValue) const;
    void WriteDate(const std::string& pValueName, TDateTime pValue) const;

    void WriteDateTime(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, TDateTime pValue) const;
    void WriteDateTime(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, TDateTime pValue) const;
    void WriteDateTime(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, TDateTime pValue) const;
    void WriteDateTime(const std::string& pKeyName, const std::string& pValueName, TDateTime pValue) const;
    void WriteDateTime(const std::string& pValueName, TDateTime pValue) const;

    void WriteExpandString(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, const std::string& pValue) const;
    void WriteExpandString(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, const std::string& pValue) const;
    void WriteExpandString(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, const std::string& pValue) const;
    void WriteExpandString(const std::string& pKeyName, const std::string& pValueName, const std::string& pValue) const;
    void WriteExpandString(const std::string& pValueName, const std::string& pValue) const;

    void WriteFloat(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, double pValue) const;
    void WriteFloat(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, double pValue) const;
    void WriteFloat(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, double pValue) const;
    void WriteFloat(const std::string& pKeyName, const std::string& pValueName, double pValue) const;
    void WriteFloat(const std::string& pValueName, double pValue) const;

    void WriteInteger(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, int32_t pValue) const;
    void WriteInteger(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, int32_t pValue) const;
    void WriteInteger(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, int32_t pValue) const;
    void WriteInteger(const std::string& pKeyName, const std::string& pValueName, int32_t pValue) const;
    void WriteInteger(const std::string& pValueName, int32_t pValue) const;

    void WriteString(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, const std::string& pValue) const;
    void WriteString(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, const std::string& pValue) const;
    void WriteString(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, const std::string& pValue) const;
    void WriteString(const std::string& pKeyName, const std::string& pValueName, const std::string& pValue) const;
    void WriteString(const std::string& pValueName, const std::string& pValue) const;

    void WriteTime(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, TDateTime pValue) const;
    void WriteTime(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName, TDateTime pValue) const;
    void WriteTime(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName, TDateTime pValue) const;
    void WriteTime(const std::string& pKeyName, const std::string& pValueName, TDateTime pValue) const;
    void WriteTime(const std::string& pValueName, TDateTime pValue) const;

    // Forms A to D: removes the key and every key below it; True when the key
    // existed.
    bool DeleteKey(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName) const;
    bool DeleteKey(TChaveRaiz pRootKey, const std::string& pSubKey) const;
    bool DeleteKey(const std::string& pSubKey, const std::string& pKeyName) const;
    bool DeleteKey(const std::string& pKeyName) const;

    // Forms A to E: opens the key for writing (creating it when absent) and
    // removes the value; False when the key cannot be opened, else True, also
    // when there was no such value.
    bool DeleteValue(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    bool DeleteValue(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pValueName) const;
    bool DeleteValue(const std::string& pSubKey, const std::string& pKeyName, const std::string& pValueName) const;
    bool DeleteValue(const std::string& pKeyName, const std::string& pValueName) const;
    bool DeleteValue(const std::string& pValueName) const;

    // Forms A to D: creates the key (and its missing parents) or opens it;
    // True when it exists afterwards.
    bool CreateKey(TChaveRaiz pRootKey, const std::string& pSubKey, const std::string& pKeyName) const;
    bool CreateKey(TChaveRaiz pRootKey, const std::string& pSubKey) const;
    bool CreateKey(const std::string& pSubKey, const std::string& pKeyName) const;
    bool CreateKey(const std::string& pKeyName) const;

    // ReadString of form D on a store already read (a settings snapshot,
    // foundation/Definicoes.h): none when the key or the value is absent; a
    // value of another type raises as ReadString does.
    static std::optional<std::string> LeString(const TConteudoRegistro& pRegistro, const std::string& pKeyName,
                                               const std::string& pValueName);

    // The key path form A composes: pSubKey, a "\" unless it already ends with
    // one, then pKeyName.
    static std::string JuntaChave(const std::string& pSubKey, const std::string& pKeyName);

private:
    TWindowsRegistryUtil() = default;
};

}  // namespace tv
