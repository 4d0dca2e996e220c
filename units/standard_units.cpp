// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion types and the 44 unit families the program offers.
#include <map>
#include <mutex>
#include <stdexcept>

#include "base/translate.h"
#include "units/unit_families.h"

// Marks a text for the catalogue; it is translated where the family is built.
#define N_(s) s

namespace kv {

namespace {

enum TRule { ruFactor, ruKelvin, ruFahrenheit };

// Rows are written as positional aggregates in field order, so a row that needs Rule must also
// spell out MaxDecimals, SignificantDigits and Selected, as the Kelvin and Fahrenheit rows do.
// MaxDecimals and SignificantDigits are handed unchanged to TUnitConv.
struct TUnitDef {
  const char* Symbol;
  const char* Description;  // English; unique within its conversion family
  // With Factor 1000 for kPa and 1 for Pa, one kPa counts as 1000 of the Pressure family's common
  // unit. The common unit is the row with Factor 1, for example the gram in Mass, where kg has
  // 1000.
  double Factor;            // to the conversion family's common unit
  int MaxDecimals = -1;
  int SignificantDigits = 4;
  // Handed with each unit to TUnitConvFamily::Add as its default-selection flag.
  bool Selected = false;
  TRule Rule = ruFactor;
};

// One family the user sees. Several defs may name the same ConvFamily: the two pressure families,
// five families under "Power", three under "Mass" and three under "Distance". Those defs then
// share the registered conversion type of every row with the same Description.
struct TFamilyDef {
  // Names the FFamilies slot the built family is stored in, so a later def with the same Type
  // would overwrite the earlier one.
  TUnitConvFamilyType Type;
  const char* Name;
  bool Visible;
  const char* ConvFamily;  // nullptr: a pure number
  std::vector<TUnitDef> Units;
};

// Reads as the Selected field in the positional rows below.
constexpr bool kSel = true;
// Used for the rotational speed factors: one revolution is 2π rad, so rps has 2π and rpm has
// 2π/60, about 0.1047 rad/s.
constexpr double kPi = 3.14159265358979323846;

// Units a few families share.
const std::vector<TUnitDef> kPressure = {
    {"Pa", N_("Pascal"), 1, -1, 4},
    {"kPa", N_("Kilopascal"), 1000, 1, 4},
    {"bar", N_("Bar"), 100000, 3, 4, kSel},
    {"mbar", N_("Millibar"), 100, -1, 4},
    {"atm", N_("Atmosphere standard"), 101325, 3, 4},
    {"mmHg", N_("Millimeter of mercury"), 133.3224, -1, 4},
    {"inHg", N_("Inch of mercury"), 3386.389, 2, 4},
    {"psi", N_("Pound-force per square inch"), 6894.757, 2, 4},
};
// Shared by cooling capacity, heating capacity and heat flow rate. All of them sit in the "Power"
// conversion family together with Power and Minor Power, so W and kW here must keep the same
// Factor as there or registration throws.
const std::vector<TUnitDef> kCapacity = {
    {"W", N_("Watt"), 1, 0, 4},
    {"kW", N_("Kilowatt"), 1000, 3, 4, kSel},
    {"BTU/h", N_("British thermal unit per hour"), 0.2930710701722222, -1, 4},
    {"kBTU/h", N_("Kilo British thermal unit per hour"), 293.0710701722222, 3, 4},
    {"BTU/s", N_("British thermal unit per second"), 1055.05585262, 3, 4},
    {"TR", N_("Ton of refrigeration"), 3516.853, 3, 4},
    {"kcal/h", N_("Kilocalorie per hour"), 1.163, 3, 4},
};
// Specific entropy and specific heat capacity both use these rows under the "Specific entropy"
// conversion family, so they share one conversion type per unit.
const std::vector<TUnitDef> kSpecificEntropy = {
    {"J/(kg·K)", N_("Joule per kilogram kelvin"), 1},
    {"kJ/(kg·K)", N_("Kilojoule per kilogram kelvin"), 1000, -1, 4, kSel},
    {"BTU/(lb·°F)", N_("British thermal unit per pound degree Fahrenheit"), 4186.8},
};
// Heat energy and electric energy share these rows and the "Energy" conversion types.
const std::vector<TUnitDef> kEnergy = {
    {"J", N_("Joule"), 1},
    {"kJ", N_("Kilojoule"), 1000},
    {"kWh", N_("Kilowatt hour"), 3600000, -1, 4, kSel},
    {"BTU", N_("British thermal unit"), 1055.05585262},
    {"kBTU", N_("Kilo British thermal unit"), 1055055.85262},
};
// Used whole by Capacity flow and, minus "BTU/(h·°F)", by UA value. Both sit in "Capacity flow",
// so UA value reuses the types the first family registered.
const std::vector<TUnitDef> kCapacityFlow = {
    {"W/K", N_("Watt per kelvin"), 1},
    {"kW/K", N_("Kilowatt per kelvin"), 1000, -1, 4, kSel},
    {"BTU/(h·°F)", N_("British thermal unit per hour degree Fahrenheit"), 0.52752792631},
    {"kBTU/(h·°F)", N_("Kilo British thermal unit per hour degree Fahrenheit"), 527.52792631},
};

// Copies the rows in order, dropping every row whose Symbol equals symbol exactly; with no match
// the result is a full copy.
std::vector<TUnitDef> Without(const std::vector<TUnitDef>& units, const char* symbol) {
  std::vector<TUnitDef> r;
  for (const auto& u : units)
    if (std::string(u.Symbol) != symbol) r.push_back(u);
  return r;
}

// Built once on the first call and kept for the process; a function-local static's first
// initialisation is thread-safe in C++11. A unit's position in its row list becomes its index in
// the built family. The unit controller relies on °C at 1 and °F at 2 for Temperature, and on K at
// 0 and °F at 2 for Temperature difference, so reordering these rows changes what those indexes
// select.
const std::vector<TFamilyDef>& FamilyDefs() {
  // Temperature's common unit is °C (Factor 1); K and °F carry Factor 0 because their Rule
  // supplies the conversion. The flow coefficient rows use bare abbreviations as Descriptions, and
  // these become their registry keys.
  static const std::vector<TFamilyDef> defs = {
      {ufNumber, "Number", false, nullptr, {{"", "", 0, 2, 4, kSel}}},
      {ufTemperature, N_("Temperature"), true, "Temperature",
       {{"K", N_("Kelvin"), 0, 0, 4, false, ruKelvin},
        {"°C", N_("degree Celsius"), 1, 1, 4, kSel},
        {"°F", N_("degree Fahrenheit"), 0, 1, 4, false, ruFahrenheit}}},
      {ufTemperatureDifference, N_("Temperature difference"), true, "Temperature difference",
       {{"K", N_("Kelvin"), 1, 1, 4, kSel}, {"°C", N_("degree Celsius"), 1, 1, 4}, {"°F", N_("degree Fahrenheit"), 5.0 / 9.0, 1, 4}}},
      {ufPressure, N_("Pressure"), true, "Pressure", kPressure},
      {ufPressureDifference, N_("Pressure difference"), true, "Pressure", kPressure},
      {ufTempDropPerLength, N_("Saturation temperature drop"), true, "Temperature drop per length",
       {{"K/m", N_("Kelvin per meter"), 1, 3, 5, kSel},
        {"°C/m", N_("Celsius per meter"), 1, 3, 5},
        {"°F/ft", N_("Fahrenheit per foot"), 1.8226888305628464, 3, 5}}},
      {ufCoolingCapacity, N_("Cooling capacity"), true, "Power", kCapacity},
      {ufHeatingCapacity, N_("Heating capacity"), true, "Power", kCapacity},
      {ufHeatFlowRate, N_("Heat flow rate"), false, "Power", kCapacity},
      {ufMassFlow, N_("Mass flow"), true, "Mass flow",
       {{"kg/s", N_("Kilogram per second"), 1, -1, 4},
        {"kg/h", N_("Kilogram per hour"), 1.0 / 3600, 3, 4, kSel},
        {"lb/h", N_("Pound per hour"), 0.0001259979, 3, 4},
        {"lb/min", N_("Pound per minute"), 0.007559873, -1, 4}}},
      {ufVolumeFlow, N_("Volume flow"), true, "Volume flow",
       {{"m^3/s", N_("Cubic meter per second"), 1},
        {"m^3/h", N_("Cubic meter per hour"), 1.0 / 3600, -1, 4, kSel},
        {"in^3/min", N_("Cubic inch per minute"), 2.731177e-7},
        {"gal/min", N_("Gallon US per minute"), 0.0000630902},
        {"ft^3/min", N_("Cubic foot per minute"), 0.0004719474}}},
      {ufPower, N_("Power"), true, "Power",
       {{"W", N_("Watt"), 1, 0, 4}, {"kW", N_("Kilowatt"), 1000, 3, 4, kSel}, {"Hp US", N_("Horsepower US"), 745.6999, 3, 4}}},
      {ufDiameter, N_("Diameter"), true, "Distance",
       {{"m", N_("Meters"), 1, 4, 4},
        {"mm", N_("Millimeters"), 0.001, 2, 4, kSel},
        {"cm", N_("Centimeters"), 0.01, 3, 4},
        {"in", N_("Inches"), 0.0254, 4, 4}}},
      {ufLength, N_("Length"), true, "Distance",
       {{"m", N_("Meters"), 1, 2, 4, kSel}, {"in", N_("Inches"), 0.0254, 1, 4}, {"ft", N_("Feet"), 0.3048, 2, 4}}},
      {ufRoughness, N_("Roughness"), true, "Distance",
       {{"m", N_("Meters"), 1},
        {"µm", N_("Microns"), 1e-6, -1, 4, kSel},
        {"mm", N_("Millimeters"), 0.001},
        {"in", N_("Inches"), 0.0254}}},
      {ufVelocity, N_("Velocity"), true, "Velocity",
       {{"m/s", N_("Meter per second"), 1, 2, 4, kSel}, {"ft/s", N_("Foot per second"), 0.3048, 2, 4}}},
      {ufDensity, N_("Density"), true, "Density",
       {{"kg/m^3", N_("Kilogram per cubic meter"), 1, -1, 4, kSel},
        {"lb/in^3", N_("Pound per cubic inch"), 27679.90471020312},
        {"lb/ft^3", N_("Pound per cubic foot"), 16.018463373960138},
        {"lb/gal", N_("Pound per gallon US"), 119.82642731689663}}},
      {ufSpecificVolume, N_("Specific volume"), true, "Specific volume",
       {{"m^3/kg", N_("Cubic meter per kilogram"), 1, -1, 4, kSel},
        {"in^3/lb", N_("Cubic inch per pound"), 0.00003612729200008369},
        {"ft^3/lb", N_("Cubic foot per pound"), 0.06242796057614461},
        {"gal/lb", N_("Gallon US per pound"), 0.008345404452019332}}},
      {ufSpecificEntropy, N_("Specific entropy"), true, "Specific entropy", kSpecificEntropy},
      {ufSpecificEnthalpy, N_("Specific enthalpy"), true, "Specific enthalpy",
       {{"J/kg", N_("Joule per kilogram"), 1},
        {"kJ/kg", N_("Kilojoule per kilogram"), 1000, -1, 4, kSel},
        {"BTU/lb", N_("British thermal unit per pound"), 2326}}},
      {ufSpecificHeatCapacity, N_("Specific heat capacity"), true, "Specific entropy", kSpecificEntropy},
      {ufVolume, N_("Volume"), true, "Volume",
       {{"m^3", N_("Cubic meters"), 1, -1, 4, kSel},
        {"mm^3", N_("Cubic millimeters"), 1e-9},
        {"cm^3", N_("Cubic centimeters"), 1e-6},
        {"in^3", N_("Cubic inches"), 0.000016387064},
        {"ft^3", N_("Cubic feet"), 0.028316846592},
        {"mL", N_("Milliliters"), 1e-6},
        {"L", N_("Liters"), 0.001},
        {"US gal", N_("Fluid gallons"), 0.003785411784}}},
      {ufArea, N_("Area"), true, "Area",
       {{"m^2", N_("Square meters"), 1, -1, 4, kSel},
        {"mm^2", N_("Square millimeters"), 1e-6},
        {"cm^2", N_("Square centimeters"), 0.0001},
        {"in^2", N_("Square inches"), 0.00064516},
        {"ft^2", N_("Square feet"), 0.09290304}}},
      {ufRotationalSpeed, N_("Rotational speed"), true, "Rotational speed",
       {{"rad/s", N_("Radian per second"), 1},
        {"rps", N_("Revolution per second"), 2 * kPi},
        {"rpm", N_("Revolution per minute"), 2 * kPi / 60, -1, 4, kSel}}},
      {ufMass, N_("Mass"), true, "Mass",
       {{"kg", N_("Kilograms"), 1000, -1, 4, kSel},
        {"mg", N_("Milligrams"), 0.001},
        {"g", N_("Grams"), 1},
        {"lb", N_("Pounds"), 453.59237}}},
      {ufHeatEnergy, N_("Heat energy"), false, "Energy", kEnergy},
      {ufElectricEnergy, N_("Electric energy"), false, "Energy", kEnergy},
      {ufCapacityFlow, N_("Capacity flow"), false, "Capacity flow", kCapacityFlow},
      {ufThermalConductivity, N_("Thermal conductivity"), false, "Thermal conductivity",
       {{"W/(m·K)", N_("Watt per meter kelvin"), 1, -1, 4, kSel},
        {"BTU/(h·ft·°F)", N_("British thermal unit per hour foot degree Fahrenheit"), 1.7307346663713912}}},
      {ufDynamicViscosity, N_("Dynamic viscosity"), false, "Dynamic viscosity",
       {{"Pa·s", N_("Pascal second"), 1, -1, 4, kSel},
        {"cP", N_("Centipoise"), 0.001},
        {"lb/(ft·s)", N_("Pound per foot second"), 1.4881639435695537},
        {"lb/(ft·h)", N_("Pound per foot hour"), 0.00041337887321376497}}},
      {ufKinematicViscosity, N_("Kinematic viscosity"), false, "Kinematic viscosity",
       {{"m^2/s", N_("Meter squared per second"), 1, -1, 4, kSel}, {"cSt", N_("Centistokes"), 1e-6}}},
      {ufHeatTransferCoefficient, N_("Heat transfer coefficient"), false, "Heat transfer coefficient",
       {{"W/(m^2·K)", N_("Watt per square meter kelvin"), 1, -1, 4, kSel},
        {"BTU/(h·ft^2·°F)", N_("British thermal unit per hour square foot degree Fahrenheit"), 5.678263}}},
      {ufUAValue, N_("UA value"), false, "Capacity flow", Without(kCapacityFlow, "BTU/(h·°F)")},
      // Both of the first two units are flagged as default; the later one wins, so
      // "Kv" is shown while "Av" stays the SI unit.
      {ufFlowCoefficient, N_("Flow coefficient"), true, "Flow coefficient",
       {{"m^3/s", "Av", 1, -1, 4, kSel},
        {"m^3/h", "Kv", 1.0 / 36000, -1, 4, kSel},
        {"US gal/min", "Cv", 0.00002402715760644255}}},
      {ufCOP, N_("Coefficient of Performance"), true, "Coefficient of performance",
       {{"W/W", "COP", 1, 2, 4, kSel}, {"BTU/(W·h)", "EER", 0.2930711111111111, 2, 4}}},
      {ufEtaIs, N_("Isentropic efficiency"), false, nullptr, {{"", "", 0, 2, 4, kSel}}},
      {ufEtaVol, N_("Volumetric efficiency"), false, nullptr, {{"", "", 0, 2, 4, kSel}}},
      {ufEtaT, N_("Temperature efficiency"), false, nullptr, {{"", "", 0, 2, 4, kSel}}},
      {ufCurrent, N_("Electric current"), true, "Electric current", {{"A", N_("Ampere"), 1, 3, 4, kSel}}},
      {ufMoistureCapacity, N_("Moisture capacity"), true, "Mass",
       {{"kg", N_("Kilograms"), 1000},
        {"mg", N_("Milligrams"), 0.001},
        {"g", N_("Grams"), 1, -1, 4, kSel},
        {"lb", N_("Pounds"), 453.59237},
        {"oz", N_("Ounces"), 28.349523125},
        {"drop", N_("Drops"), 0.05}}},
      {ufAcidCapacity, N_("Acid capacity"), true, "Mass",
       {{"kg", N_("Kilograms"), 1000},
        {"mg", N_("Milligrams"), 0.001},
        {"g", N_("Grams"), 1, -1, 4, kSel},
        {"lb", N_("Pounds"), 453.59237},
        {"oz", N_("Ounces"), 28.349523125}}},
      {ufMinorPower, N_("Minor Power"), true, "Power",
       {{"W", N_("Watt"), 1, -1, 4, kSel}, {"kW", N_("Kilowatt"), 1000, 3, 4}, {"Hp US", N_("Horsepower US"), 745.6999, 3, 4}}},
      {ufMassFlux, N_("Mass flux"), false, "Mass flux",
       {{"g/(m^2·s)", N_("Gram per square meter second"), 1},
        {"kg/(m^2·s)", N_("Kilogram per square meter second"), 1000, -1, 4, kSel},
        {"kg/(m^2·h)", N_("Kilogram per square meter hour"), 1 / 3.6},
        {"lb/(ft^2·s)", N_("Pound per square foot second"), 4882.42763638305},
        {"lb/(ft^2·h)", N_("Pound per square foot hour"), 1.356229898995292}}},
      {ufSurfaceTension, N_("Surface tension"), false, "Surface tension",
       {{"N/m", N_("Newton per meter"), 1, -1, 4, kSel},
        {"mN/m", N_("Milli Newton per meter"), 0.001},
        {"J/m^2", N_("Joule per square meter"), 1},
        {"Erg/cm^2", N_("Erg per square centimeter"), 0.001},
        {"Dyn/cm", N_("Dyn per centimeter"), 0.001},
        {"lbf/ft", N_("Pound force per foot"), 14.593902937206364}}},
  };
  return defs;
}

// (conversion family, English unit description) → type, filled once by registration.
std::map<std::pair<std::string, std::string>, TConvType>& TypeMap() {
  // Allocated once and never freed, so it stays valid for the rest of the process. Keys hold the
  // English descriptions, not the translated ones.
  static auto* m = new std::map<std::pair<std::string, std::string>, TConvType>;
  return *m;
}
// Guards RegisterAll through std::call_once: concurrent first callers wait for one run. If that
// run throws, the exception reaches the caller and a later call runs it again.
std::once_flag gRegistered;

// Registers each conversion family once, on first sight, and one conversion type per (conversion
// family, English description) pair. A later row with a known pair reuses that type only if its
// Factor equals the first row's; the later row's Symbol and Rule are not used. Example: Cooling
// capacity registers "Kilowatt" in "Power" with 1000; the Power family's "Kilowatt" row finds the
// key, matches 1000 and is skipped.
void RegisterAll() {
  std::map<std::string, TConvFamily> families;
  std::map<std::pair<std::string, std::string>, double> factors;
  auto& types = TypeMap();
  for (const auto& fd : FamilyDefs()) {
    // Pure-number families (Number and the three efficiencies) get no conversion types;
    // TUnitFamilies builds them with NoUnit.
    if (!fd.ConvFamily) continue;
    // The 0 placeholder lets try_emplace report whether the name is new. AddConvFamily is called
    // only then, so "Pressure" is created once for both pressure families.
    auto [fit, newFamily] = families.try_emplace(fd.ConvFamily, 0);
    if (newFamily) fit->second = AddConvFamily(fd.ConvFamily);
    for (const auto& u : fd.Units) {
      auto key = std::make_pair(std::string(fd.ConvFamily), std::string(u.Description));
      // A found key means an earlier row stored both its type and its Factor, so factors[key] is
      // never default-created here.
      if (types.count(key)) {
        // Families that share a type must agree on its rule.
        if (factors[key] != u.Factor) throw std::logic_error("unit table: two rules for " + key.second);
        continue;
      }
      // Translated at registration time, so translation must be set up before the first call into
      // this unit. The map key keeps the English text, so lookups do not depend on the language.
      std::string desc = _(u.Description);
      TConvType id;
      // The first lambda maps the unit's value to °C and the second maps °C back. For example, 300
      // K gives 26.85 °C and back; 212 °F gives (212 - 32) * 5/9 = 100 °C, and 100 °C gives 100 *
      // 9/5 + 32 = 212 °F.
      if (u.Rule == ruKelvin)
        id = AddConvTypeByProcs(
            fit->second, desc, [](double k) { return k - 273.15; }, u.Symbol, [](double c) { return c + 273.15; });
      else if (u.Rule == ruFahrenheit)
        id = AddConvTypeByProcs(
            fit->second, desc, [](double f) { return (f - 32) * 5.0 / 9.0; }, u.Symbol,
            [](double c) { return c * 9.0 / 5.0 + 32; });
      else
        id = AddConvTypeByFactor(fit->second, desc, u.Symbol, u.Factor);
      // Recorded after adding, so the Factor check above can compare later rows against this one.
      types[key] = id;
      factors[key] = u.Factor;
    }
  }
}

}  // namespace

// Each entry point below calls this first, so registration happens on first use and only once.
void RegisterStandardConversions() { std::call_once(gRegistered, RegisterAll); }

// family is the conversion family name from the table, not the displayed family name, and
// unitDescription is the English description. For example, ("Power", "Kilowatt") finds the type
// Cooling capacity registered. An unknown pair, or one from a pure-number family, gives 0.
TConvType StandardConvType(const std::string& family, const std::string& unitDescription) {
  RegisterStandardConversions();
  auto it = TypeMap().find({family, unitDescription});
  return it == TypeMap().end() ? 0 : it->second;
}

// Builds a fresh family per table def, adding units in table order, so a unit's index equals its
// row position, and each row's Selected flag goes to Add. Each TypeMap().at lookup finds its key
// because the same table was registered just above.
TUnitFamilies::TUnitFamilies() {
  RegisterStandardConversions();
  for (const auto& fd : FamilyDefs()) {
    // "Number" is not a word the user reads, so it stays as it is.
    std::string name = fd.Type == ufNumber ? std::string(fd.Name) : std::string(_(fd.Name));
    auto family = std::make_unique<TUnitConvFamily>(name, fd.Visible);
    for (const auto& u : fd.Units) {
      if (!fd.ConvFamily)
        family->Add(TUnitConv::NoUnit(u.MaxDecimals, u.SignificantDigits), u.Selected);
      else
        family->Add(std::make_unique<TUnitConv>(TypeMap().at({fd.ConvFamily, u.Description}), u.MaxDecimals,
                                                u.SignificantDigits),
                    u.Selected);
    }
    // Each def fills the slot of its own Type, replacing whatever was there.
    FFamilies.at(fd.Type) = std::move(family);
  }
}

// A null family is ignored and the existing one kept; otherwise the given family takes over the
// slot of f and the previous one leaves the table.
void TUnitFamilies::SetUnitConvFamily(TUnitConvFamilyType f, std::unique_ptr<TUnitConvFamily> family) {
  if (family) FFamilies.at(f) = std::move(family);
}

// index is the unit's position in the family as built from the table; for example, 2 in
// Temperature gives the °F unit's description.
std::string TUnitFamilies::GetUnitDescription(TUnitConvFamilyType f, int index) const {
  return GetUnitConvFamily(f).Unit(index).Description();
}

}  // namespace kv
