#pragma once
// Root of the system's classes. Every class that logs or is logged about
// derives from TObject so that it can name itself: ClassName() is the name of
// the object's dynamic class without namespaces ("TConexao"), which the daily
// log writes in its class field.
#include <string>
#include <typeinfo>

namespace tv {

// Readable name of a type: demangled, namespaces and template arguments of
// the outer name kept as written, leading namespaces removed.
std::string NomeDoTipo(const std::type_info& pTipo);

class TObject {
public:
    virtual ~TObject() = default;
    std::string ClassName() const { return NomeDoTipo(typeid(*this)); }
};

}  // namespace tv
