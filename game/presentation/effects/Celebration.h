#pragma once
// The task-done celebration every stage plays when a step is finished: a star burst from one of
// the effects "TaskP1".."TaskP14" under "TaskParit", a spoken praise from "Front1".."Front11" and
// a chime from "Task1".."Task11", each picked at random.
namespace cp {

// Puts "TaskParit" at local (x, y, z) first.
void PlayTaskDone(float x, float y, float z = 10);
// Plays where "TaskParit" already is.
void PlayTaskDoneInPlace();
// Makes the celebration's lookups as a stage starts, so that its first play asks the heap for
// nothing.
void PrepareTaskDone();

constexpr int kTaskEffects = 14;
constexpr int kPraiseVoices = 11;
constexpr int kChimes = 11;

} // namespace cp
