#pragma once

#include "kernels/MKernelDispatch.h"
#include "kernels/MOscillatorInterpolator.h"

// The waveform transforms: each reshapes the phase or the amplitude of one cycle while it reads
// the table, called through its pointer (the kernel's name and "Ptr"). All share one signature:
// out receives count samples read at positions (floats in cycles, nominally [0, 1]); sample i uses
// amounts[i >> (amountShift & 31)] (0: one amount per sample; 30: one for the run); cubic chooses
// the cubic read-out over the linear one. out, positions and amounts are distinct arrays; a count
// of zero or less writes nothing. Every transform reads the table only through the read-outs,
// which keep any position (NaN and infinities included) inside the table and its guards, so no
// amount makes a transform read or write outside its arrays.
//
// Below, p is the position, a the amount, q the position read and W the read-out.

/// The signature every transform shares.
using MOscTransformKernel = void(const MOscillatorInterpolator& interpolator, float* out,
                                 const float* positions, const float* amounts, int amountShift, int count,
                                 char cubic);
/// q = first half of the cycle in [0, w], second in (w, 1], w = 0.98·a + 0.01.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_PWMPtr;
/// q = p^E (a ≥ 0.5) or max(0, 1 − (1 − p)^E), E = 2^(3·|2a − 1|); not clamped above.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_PWMSmoothPtr;
/// q = p / w for p ≤ w, else 0, w = 0.99·a + 0.01.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_PWMPaddedPtr;
/// the PWM mapping of m = |2p − 1|.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_MirrorPWMPtr;
/// q = p / w for p < w, else 1 + (p − 1)/(1 − w), w = 0.98·a + 0.01: the cycle twice.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_MirrorDoublePtr;
/// min(1, m^E) (a ≥ 0.5) or max(0, 1 − (1 − m)^E), m = |2p − 1|, E as PWMSmooth.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_MirrorSmoothPtr;
/// q = p·(1 + 15a): 1 to 16 slave cycles per master cycle.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_SyncPtr;
/// q = p + 15a·p²: a slave speed rising across the master cycle.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_ASyncPtr;
/// Sync faded in over the first and out over the last quarter by half cosines.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_SyncWindowPtr;
/// Sync times the Hann window 0.5 − 0.5·cos(2πp).
extern MKernelPtrT<MOscTransformKernel> MOscTransform_SyncWindowFullPtr;
/// ASync with the fades of SyncWindow.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_ASyncWindowPtr;
/// ASync with the window of SyncWindowFull.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_ASyncWindowFullPtr;
/// W(p)·sin(2πp·(1 + 15a)), at full depth.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_SyncAMPtr;
/// q = p + a, neither wrapped nor clamped.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_PhasePtr;
/// q = p for p < a, else max(1 − p, 0).
extern MKernelPtrT<MOscTransformKernel> MOscTransform_ReversePtr;
/// W(p) cross-faded by a with W(max(1 − p, 0)), in pieces of 256.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_ReverseBlendPtr;
/// −W(p) where p > a (or either is NaN), W(p) elsewhere.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_InvertPtr;
/// v = W(p) at or above t = 2a − 1 becomes (t + 1) − v.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_InvertVerticalPtr;
/// max(W(p), 2a − 1).
extern MKernelPtrT<MOscTransformKernel> MOscTransform_MaximizePtr;
/// +0 where |W(p)| < a (and for NaN), W(p) elsewhere.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_ZeroUnderPtr;
/// |v|^(20^(2a − 1)) with the sign of v = W(p).
extern MKernelPtrT<MOscTransformKernel> MOscTransform_PowerPtr;
/// q = floor(p·s)/s, s = 100a² + 2 steps per cycle.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_QuantizePtr;
/// q = 0.5·(2p)^k for p ≤ 0.5, else min(1 − 0.5·(2 − 2p)^k, 1), k = e^(8a − 4).
extern MKernelPtrT<MOscTransformKernel> MOscTransform_BendPtr;
/// W(p)·W(p + a), in pieces of 256.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_SelfAMPtr;
/// v·(1 − a + a·W(max(1 − p, 0))), v = W(p), in pieces of 256.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_ReversedAMPtr;
/// v + a·(W(F(v)) − v), v = W(p), F(v) = clamp(0.5v + 0.5, 0, 1).
extern MKernelPtrT<MOscTransformKernel> MOscTransform_Recurse1Ptr;
/// as Recurse1 with two stages of feedback.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_Recurse2Ptr;
/// W(G(W(p))), G(v) = (clamp(v, −1, 1) + 1)·(8a² + 0.5).
extern MKernelPtrT<MOscTransformKernel> MOscTransform_RecurseSynced1Ptr;
/// W(G(W(G(W(p))))) with the factor 2a² + 0.5.
extern MKernelPtrT<MOscTransformKernel> MOscTransform_RecurseSynced2Ptr;

// The builds; callers go through the pointers.
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_PWM;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_PWMSmooth;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_PWMPadded;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_MirrorPWM;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_MirrorDouble;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_MirrorSmooth;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Sync;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_ASync;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_SyncWindow;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_SyncWindowFull;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_ASyncWindow;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_ASyncWindowFull;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_SyncAM;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Phase;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Reverse;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_ReverseBlend;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Invert;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_InvertVertical;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Maximize;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_ZeroUnder;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Power;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Quantize;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Bend;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_SelfAM;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_ReversedAM;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Recurse1;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_Recurse2;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_RecurseSynced1;
template <MKernelBuild kBuild>
MOscTransformKernel MOscTransform_RecurseSynced2;
