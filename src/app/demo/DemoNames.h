#pragma once
// Believable Chinese names for people, companies and property projects.
#include "demo/DemoRandom.h"

#include <QString>

namespace demo {

QString personName(Rng &rng);
QString companyName(Rng &rng);

// What kind of property a project is; decides its classifications, customers and prices.
enum class ProjectKind { Residential, Commercial, Office, Park, Apartment };

struct ProjectName {
    QString name;
    ProjectKind kind;
};
// The n-th project name (n from 0): the first ten are fixed, the rest are combined without repeats.
ProjectName projectName(int n);

// A unit in a project: "3栋1201室", "A座1502", "商铺1-12" ...
QString unitLocation(Rng &rng, ProjectKind kind);
// A street address in one of a few cities.
QString streetAddress(Rng &rng);

} // namespace demo
