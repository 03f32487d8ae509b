/*
 * Wraps an information icon in a builder keyed on the preferred temperature scale, so the text is
 * composed again when that setting changes. The lambda keeps only the pointer, so the reaction
 * must outlive this widget.
 */
#include "gui/widgets/ChemicalReactionInfoIcon.h"

#include "content/ChemicalReaction.h"
#include "content/FluidRegistry.h"
#include "core/NumberFormat.h"
#include "core/Settings.h"
#include "gui/Builder.h"
#include "gui/widgets/InfoIcon.h"

ChemicalReactionInfoIcon::ChemicalReactionInfoIcon(const ChemicalReaction* reaction)
    : CompoundWidget(new Builder<TemperatureScale>(
          [] { return settings.preferredTemperatureScale; },
          [reaction](TemperatureScale) -> Widget* {
              // The scale argument goes unused here, as it serves only as the builder's key.
              std::string text = "Min.temp: " + formatTemperature(reaction->temperature);
              if (!reaction->fluid.empty()) {
                  // An unregistered fluid is shown under its raw name instead of a display name.
                  const Fluid* fluid = fluidRegistry.getFluidByName(reaction->fluid);
                  text += "\n";
                  text += fluid ? fluid->getDisplayName() : reaction->fluid;
                  text += ": " + std::to_string(reaction->fluidAmount) + "ml";
              }
              return new InfoIcon(text);
          })) {}
