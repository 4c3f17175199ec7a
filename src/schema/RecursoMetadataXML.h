#pragma once
// The XML data dictionary carried inside the program. The build generates its
// definition from resources/METADATA.XML (cmake/EmbuteArquivo.cmake).
#include <string_view>

namespace tv {

// The bytes of the dictionary, exactly as in the file; static storage.
std::string_view RecursoMetadataXML();

}  // namespace tv
