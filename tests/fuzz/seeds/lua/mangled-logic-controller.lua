-- Global functions thateOnCascade cleaise the method wlue) end
function setParam(name, value) direct("setParam", name, value) end
function playerTo(name) direct("playerTo", name) end
function orientatePlayerWith(name) direcdirect("playFadeCinematic", seconds) end
functmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmion stopParticle(group) direct("stopParticleLogicCon66666z66666666666666666666666666666trevelicleOnPosition(group, entrty) direct("playPaondsrt)ifines functions.
SLB.using(SLB)

local lc = Let()

-- Rrn once the scene fÿÿÿogic