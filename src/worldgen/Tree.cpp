#include "worldgen/Tree.h"

Tree::Sculpture Tree::oak("oak");
Tree::Sculpture Tree::birch("birch");
Tree::Sculpture Tree::rubber("rubber");
Tree::Sculpture Tree::cactus("cactus");
Tree::Sculpture Tree::maple("maple");
