// Single-cylinder slider-crank mechanism, one frame of the animation.
// The pose comes from the include header written by crank_pose (Include_Header, +HI):
// CrankRadius, RodLength, CrankTurn, RodTurn, CrankPin, PistonPin, all in the frame of the
// cylinder axis (y along the axis, origin on the crankshaft axis, which is z).
// The engine lies horizontal: the assembly is turned so the cylinder axis points along +x.

#version 3.7;

#include "shapes.inc"

global_settings {
  assumed_gamma 1.0
  max_trace_level 8
}

#ifndef (CrankTurn)
  #error "mechanism.pov needs the pose header written by crank_pose (+HIpose.inc)\n"
#end

// The parts are placed by the turns alone; the pin positions guard against a sign slip.
#if (vlength(vrotate(CrankRadius * y, CrankTurn * z) - CrankPin) > 1e-6
     | vlength(PistonPin + vrotate(-RodLength * y, RodTurn * z) - CrankPin) > 1e-6)
  #error "the pose header's crank and rod turns do not meet at the crank pin\n"
#end

background { rgb 0 }

// ---------------------------------------------------------------- dimensions
#declare Bore = 2.3;
#declare PistonRadius = Bore / 2 - 0.005;
#declare PistonAbovePin = 0.78;
#declare PistonBelowPin = 0.57;
#declare WristPinRadius = 0.17;
#declare CrankPinRadius = 0.3;
#declare JournalRadius = 0.34;
#declare RodHalfWidth = 0.22;          // rod eyes, along z
#declare WebInner = 0.27;              // web faces clear the rod eyes
#declare WebOuter = 0.57;
#declare CounterweightRadius = 1.32;
#declare BearingInner = 0.66;
#declare BearingOuter = 1.06;
#declare ShaftFrontEnd = -2.7;
#declare ShaftBackEnd = 1.16;
#declare CylinderBottom = RodLength - CrankRadius - PistonBelowPin + 0.15;
#declare CylinderInner = Bore / 2 + 0.01;
#declare CylinderOuter = Bore / 2 + 0.25;
#declare CylinderTop = RodLength + CrankRadius + PistonAbovePin + 0.12;
#declare BedTop = -2.1;

// ---------------------------------------------------------------- materials
#declare CrankGreen = texture {
  pigment { rgb <0.10, 0.46, 0.14> }
  finish { ambient 0 diffuse 0.75 specular 0.45 roughness 0.02 reflection 0.03 }
}
#declare FrameOrange = texture {
  pigment { rgb <0.95, 0.42, 0.06> }
  finish { ambient 0 diffuse 0.8 specular 0.3 roughness 0.04 }
}
#declare PistonSteel = texture {
  pigment { rgb <0.62, 0.64, 0.68> }
  finish { ambient 0 diffuse 0.7 specular 0.6 roughness 0.015 metallic 0.6 }
}
#declare RodSteel = texture {
  pigment { rgb <0.36, 0.44, 0.60> }
  finish { ambient 0 diffuse 0.75 specular 0.5 roughness 0.02 metallic 0.4 }
}
#declare BushBronze = texture {
  pigment { rgb <0.72, 0.52, 0.25> }
  finish { ambient 0 diffuse 0.7 specular 0.6 roughness 0.015 metallic 0.5 }
}
#declare CylinderBrown = texture {
  pigment { rgbft <0.62, 0.34, 0.14, 0.35, 0.55> }
  finish { ambient 0 diffuse 0.6 specular 0.5 roughness 0.01 }
}

// ---------------------------------------------------------------- crankshaft
// Built with the crank pin at +y; CrankTurn turns it to the frame's angle.
// A crank web: a pin boss, a counterweight half disc opposite it, and flanks running from the
// half disc's ends tangent to the boss. Its outer edges are chamfered so they catch the light.
#declare PinBossRadius = 0.46;
#declare WebChamfer = 0.05;
#declare FlankToBoss = vlength(<CounterweightRadius, -CrankRadius, 0>);
#declare FlankTurn = atan2(-CrankRadius, CounterweightRadius) + acos(PinBossRadius / FlankToBoss);
#declare FlankTop = <PinBossRadius * cos(FlankTurn), CrankRadius + PinBossRadius * sin(FlankTurn), 0>;
#declare FlankDirection = vnormalize(FlankTop - <CounterweightRadius, 0, 0>);
#declare FlankNormal = <FlankDirection.y, -FlankDirection.x, 0>;   // outward, right flank
#declare FlankOffset = vdot(FlankNormal, <CounterweightRadius, 0, 0>);

#macro ChamferedDisc(Centre, Radius, ZNear, ZFar)
  // The cones reach 0.1 past the faces so only the cylinder's caps form them.
  #local Thickness = ZFar - ZNear;
  intersection {
    cylinder { Centre + ZNear * z, Centre + ZFar * z, Radius }
    cone {
      Centre + (ZNear - 0.1) * z, Radius - WebChamfer - 0.1,
      Centre + (ZFar + 0.1) * z, Radius - WebChamfer + Thickness + 0.1
    }
    cone {
      Centre + (ZFar + 0.1) * z, Radius - WebChamfer - 0.1,
      Centre + (ZNear - 0.1) * z, Radius - WebChamfer + Thickness + 0.1
    }
  }
#end

// Inside of a flank with outward normal Normal, chamfered towards both faces.
#macro ChamferedFlank(Normal, ZNear, ZFar)
  plane { Normal, FlankOffset }
  plane { Normal - z, (FlankOffset - WebChamfer - ZNear) / sqrt(2) }
  plane { Normal + z, (FlankOffset - WebChamfer + ZFar) / sqrt(2) }
#end

#macro CrankWeb(ZNear, ZFar)
  union {
    ChamferedDisc(CrankRadius * y, PinBossRadius, ZNear, ZFar)
    intersection {
      ChamferedDisc(<0, 0, 0>, CounterweightRadius, ZNear, ZFar)
      plane { y, 0 }
    }
    intersection {
      box { <-CounterweightRadius, -0.01, ZNear>, <CounterweightRadius, FlankTop.y, ZFar> }
      ChamferedFlank(FlankNormal, ZNear, ZFar)
      ChamferedFlank(FlankNormal * <-1, 1, 1>, ZNear, ZFar)
    }
  }
#end

#declare Crankshaft = union {
  CrankWeb(-WebOuter, -WebInner)
  CrankWeb(WebInner, WebOuter)
  // The crank pin runs through both webs; its ends stand proud so the pin shows from outside.
  cylinder { <0, CrankRadius, -WebOuter - 0.02>, <0, CrankRadius, WebOuter + 0.02>, CrankPinRadius }
  difference {
    cylinder { <0, 0, ShaftFrontEnd>, <0, 0, -WebOuter + 0.01>, JournalRadius }
    box { <-0.08, JournalRadius - 0.1, ShaftFrontEnd - 1>, <0.08, 1, ShaftFrontEnd + 0.9> }   // keyway
  }
  cylinder { <0, 0, WebOuter - 0.01>, <0, 0, ShaftBackEnd>, JournalRadius }
  texture { CrankGreen }
}

// ---------------------------------------------------------------- connecting rod
// Built hanging from the piston pin at the origin towards the crank; RodTurn swings it.
#declare ConnectingRod = difference {
  union {
    cylinder { <0, 0, -RodHalfWidth>, <0, 0, RodHalfWidth>, 0.3 }
    cylinder { <0, -RodLength, -RodHalfWidth>, <0, -RodLength, RodHalfWidth>, 0.5 }
    prism {
      linear_spline -0.15, 0.15, 5,
      <-0.17, 0>, <0.17, 0>, <0.3, -RodLength>, <-0.3, -RodLength>, <-0.17, 0>
      rotate -90 * x
    }
  }
  #for (Face, -1, 1, 2)   // I-section: a shallow flute down each face of the shank
    prism {
      linear_spline 0.09, 0.2, 5,
      <-0.106, -0.42>, <0.106, -0.42>, <0.197, 0.62 - RodLength>, <-0.197, 0.62 - RodLength>,
      <-0.106, -0.42>
      rotate -90 * x
      scale <1, 1, Face>
    }
  #end
  cylinder { <0, 0, -1>, <0, 0, 1>, WristPinRadius + 0.005 }
  cylinder { <0, -RodLength, -1>, <0, -RodLength, 1>, CrankPinRadius + 0.005 }
  texture { RodSteel }
}

// ---------------------------------------------------------------- piston
// Built with its pin at the origin, crown towards +y.
#declare Piston = union {
  difference {
    cylinder { <0, -PistonBelowPin, 0>, <0, PistonAbovePin, 0>, PistonRadius }
    cylinder { <0, -PistonBelowPin - 1, 0>, <0, 0.35, 0>, PistonRadius - 0.12 }
    #for (Groove, 0, 2)
      torus { PistonRadius, 0.025 translate (PistonAbovePin - 0.14 - 0.12 * Groove) * y }
    #end
  }
  difference {   // pin bosses
    cylinder { <0, 0, -PistonRadius + 0.05>, <0, 0, PistonRadius - 0.05>, 0.3 }
    box { <-1, -1, -RodHalfWidth - 0.03>, <1, 1, RodHalfWidth + 0.03> }
  }
  cylinder { <0, 0, -PistonRadius + 0.08>, <0, 0, PistonRadius - 0.08>, WristPinRadius }
  texture { PistonSteel }
}

// ---------------------------------------------------------------- cylinder
#declare Cylinder = difference {
  union {
    cylinder { <0, CylinderBottom, 0>, <0, CylinderTop, 0>, CylinderOuter }
    cylinder { <0, CylinderBottom, 0>, <0, CylinderBottom + 0.16, 0>, CylinderOuter + 0.2 }
    cylinder { <0, CylinderTop - 0.2, 0>, <0, CylinderTop + 0.1, 0>, CylinderOuter + 0.14 }
    cone { <0, CylinderTop + 0.1, 0>, CylinderOuter - 0.05, <0, CylinderTop + 0.32, 0>, CylinderOuter - 0.27 }
  }
  cylinder { <0, CylinderBottom - 1, 0>, <0, CylinderTop - 0.1, 0>, CylinderInner }
  texture { CylinderBrown }
}

// ---------------------------------------------------------------- bed with bearings
// In world axes: x along the cylinder, y up.
#declare EdgeRadius = 0.05;

// A pillow block: the housing rests on the bed and carries a bronze bush around the journal.
#macro BearingPedestal(ZNear, ZFar)
  difference {
    union {
      cylinder { <0, 0, ZNear>, <0, 0, ZFar>, 0.66 }
      Round_Box(<-0.52, BedTop - 0.1, ZNear>, <0.52, 0, ZFar>, EdgeRadius, false)
      Round_Box(<-0.9, BedTop - 0.1, ZNear - 0.1>, <0.9, BedTop + 0.2, ZFar + 0.1>, EdgeRadius, false)
    }
    cylinder { <0, 0, ZNear - 1>, <0, 0, ZFar + 1>, JournalRadius + 0.09 }
    texture { FrameOrange }
  }
  difference {
    cylinder { <0, 0, ZNear - 0.03>, <0, 0, ZFar + 0.03>, JournalRadius + 0.09 }
    cylinder { <0, 0, ZNear - 1>, <0, 0, ZFar + 1>, JournalRadius + 0.005 }
    texture { BushBronze }
  }
#end

// A cradle under the cylinder, shaped to the barrel.
#macro CylinderSaddle(XNear, XFar)
  difference {
    Round_Box(<XNear, BedTop - 0.1, -CylinderOuter + 0.1>, <XFar, -0.35, CylinderOuter - 0.1>,
              EdgeRadius, false)
    cylinder { <XNear - 1, 0, 0>, <XFar + 1, 0, 0>, CylinderOuter + 0.005 }
  }
#end

#declare Bed = union {
  BearingPedestal(-BearingOuter, -BearingInner)
  BearingPedestal(BearingInner, BearingOuter)
  Round_Box(<-1.2, BedTop - 0.32, -BearingOuter - 0.3>, <CylinderTop + 0.1, BedTop, BearingOuter + 0.3>,
            EdgeRadius, false)
  CylinderSaddle(CylinderBottom + 0.3, CylinderBottom + 0.75)
  CylinderSaddle(CylinderTop - 0.75, CylinderTop - 0.3)
  texture { FrameOrange }   // the pedestals' bronze bushes keep their own
}

// ---------------------------------------------------------------- assembly
union {
  object { Crankshaft rotate CrankTurn * z }
  object { ConnectingRod rotate RodTurn * z translate PistonPin }
  object { Piston translate PistonPin }
  object { Cylinder }
  rotate -90 * z
}
object { Bed }

// ---------------------------------------------------------------- view and light
camera {
  perspective
  location <-2.0, 8.5, -13.5>
  look_at <2.21, -0.92, 0.05>
  right x * 1024 / 768
  angle 27.2
}

// Key light high on the left so tops, fronts and sides of the parts shade apart; soft
// shadows from its area; two shadowless fills keep the dark sides readable on black.
light_source {
  <-9, 17, -7>
  color rgb 1.35
  area_light <3, 0, 0>, <0, 0, 3>, 9, 9
  adaptive 2
  circular
  orient
}
light_source { <12, 5, -14> color rgb 0.42 shadowless }
light_source { <4, 9, 15> color rgb 0.4 shadowless }
