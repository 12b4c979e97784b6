// TStructuredStorage: placeholder until the compound-file layer lands.
#include "TStructuredStorage.h"

struct TStructuredStorage::Private {
};

TStructuredStorage::TStructuredStorage() : d(std::make_unique<Private>()) {}
TStructuredStorage::~TStructuredStorage() = default;
