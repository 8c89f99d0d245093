#include "study/description.h"

TRunList StudyRunList(const TStudyDescription& study) { return TRunList{study.Sweep, study.Listed, study.Chosen}; }
