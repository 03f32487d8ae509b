#include "render/Material.h"

Material Material::alert("alert");
